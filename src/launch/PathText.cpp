#include "launch/PathText.h"

#include "common/TextRules.h"

namespace {

// Limits of the runtime's split: a directory part holds at most 255 characters and the
// joined folder fits a MAX_PATH buffer.
const std::size_t MAX_DIRECTORY_CHARS = 255;
const std::size_t MAX_FOLDER_CHARS = 259;

struct SplitPath {
    std::wstring drive;
    std::wstring directory;
};

SplitPath StandardSplit(const std::wstring& path)
{
    SplitPath split;
    std::size_t start = 0;
    if (path.size() >= 2 && path[1] == L':') {
        split.drive = path.substr(0, 2);
        start = 2;
    }
    const std::size_t lastSlash = path.find_last_of(L"\\/");
    if (lastSlash != std::wstring::npos && lastSlash >= start) {
        split.directory = path.substr(start, lastSlash + 1 - start).substr(0, MAX_DIRECTORY_CHARS);
    }
    return split;
}

} // namespace

std::wstring TextOrEmpty(const wchar_t* text)
{
    return text != nullptr ? std::wstring(text) : std::wstring();
}

std::wstring FolderOfPath(const std::wstring& path)
{
    SplitPath split;
    if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') {
        split = StandardSplit(path.substr(1));
        split.drive = L"\\";
    } else {
        split = StandardSplit(path);
    }

    std::wstring folder;
    if (!split.drive.empty() && !split.directory.empty() && split.drive[0] == L'\\' && split.directory[0] == L'\\') {
        folder = split.drive + split.directory;
    } else {
        if (!split.drive.empty()) {
            folder += split.drive[0];
            folder += L':';
        }
        folder += split.directory;
        if (!split.directory.empty() && !IsPathSeparator(split.directory.back())) {
            folder += L'\\';
        }
    }
    return folder.substr(0, MAX_FOLDER_CHARS);
}

std::wstring JoinFolderAndName(const std::wstring& folder, const std::wstring& name)
{
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\') {
        path += L'\\';
    }
    return path + name;
}

std::wstring QuotedCommandLine(const std::wstring& programPath, const std::wstring& parameters)
{
    std::wstring commandLine = L"\"" + programPath + L"\"";
    if (!parameters.empty()) {
        commandLine += L' ';
        commandLine += parameters;
    }
    return commandLine;
}

std::wstring DeviceParameterText(const std::wstring& programFolder)
{
    // "X:\" with the folder's first character; an empty folder ends the text at once.
    std::wstring drive;
    if (!programFolder.empty() && programFolder[0] != L'\0') {
        drive = programFolder.substr(0, 1) + L":\\";
    }
    return L" /DEVICE:" + drive;
}
