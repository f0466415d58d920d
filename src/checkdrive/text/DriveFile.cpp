#include "checkdrive/text/DriveFile.h"

#include "common/UniqueHandle.h"

#include <windows.h>

namespace {

const wchar_t* const NOT_A_FILE = L"not a file but a pipe or a device";

std::wstring SystemMessage(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text != nullptr ? text : L"", length);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ' ||
                                message.back() == L'.')) {
        message.pop_back();
    }
    return L"Windows error " + std::to_wstring(error) + (message.empty() ? L"" : L": " + message);
}

} // namespace

DriveFile::DriveFile(const std::wstring& path, unsigned long limit)
{
    Read(path, limit);
}

void DriveFile::Read(const std::wstring& path, unsigned long limit)
{
    switch (KindOfPath(path)) {
    case PathKind::Nothing:
        state = State::Missing;
        return;
    case PathKind::Folder:
        state = State::Folder;
        return;
    case PathKind::Device:
        state = State::Unreadable;
        problem = NOT_A_FILE;
        return;
    case PathKind::File:
        break;
    }
    const HANDLE opened = CreateFileW(ExtendedLengthPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        state = State::Unreadable;
        problem = SystemMessage(GetLastError());
        return;
    }
    const UniqueKernelHandle file(opened);
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        state = State::Unreadable;
        problem = NOT_A_FILE;
        return;
    }
    LARGE_INTEGER fileSize = {};
    if (!GetFileSizeEx(file.get(), &fileSize)) {
        state = State::Unreadable;
        problem = SystemMessage(GetLastError());
        return;
    }
    size = static_cast<unsigned long long>(fileSize.QuadPart);
    if (size > limit) {
        state = State::TooLarge;
        return;
    }
    // One byte more than the limit shows a file that grew meanwhile.
    bytes.resize(static_cast<std::size_t>(limit) + 1);
    DWORD total = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), &bytes[total], static_cast<DWORD>(bytes.size()) - total, &got, nullptr)) {
            state = State::Unreadable;
            problem = SystemMessage(GetLastError());
            bytes.clear();
            return;
        }
        if (got == 0) {
            break;
        }
        total += got;
        if (total == bytes.size()) {
            state = State::TooLarge;
            size = total;
            bytes.clear();
            return;
        }
    }
    bytes.resize(total);
    size = total;
    state = State::Read;
}

PathKind KindOfPath(const std::wstring& path)
{
    const std::wstring longPath = ExtendedLengthPath(path);
    const DWORD attributes = GetFileAttributesW(longPath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
    }
    const DWORD error = GetLastError();
    // A file we may not look at is still there; opening it tells why it cannot be read.
    if (error == ERROR_ACCESS_DENIED) {
        return PathKind::File;
    }
    // Wine gives no attributes for a pipe or a device that a folder holds (ERROR_INVALID_PARAMETER),
    // but lists it. A name with wildcards would be taken as a pattern.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        path.find_first_of(L"*?") != std::wstring::npos) {
        return PathKind::Nothing;
    }
    WIN32_FIND_DATAW found = {};
    const UniqueFindHandle listed(FindFirstFileW(longPath.c_str(), &found));
    return listed ? PathKind::Device : PathKind::Nothing;
}

std::wstring ExtendedLengthPath(const std::wstring& path)
{
    // Folders end before MAX_PATH - 12 characters, so that an 8.3 name still fits.
    if (path.size() < MAX_PATH - 12 || path.compare(0, 4, L"\\\\?\\") == 0) {
        return path;
    }
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    std::wstring full(needed, L'\0');
    const DWORD length = needed == 0 ? 0 : GetFullPathNameW(path.c_str(), needed, &full[0], nullptr);
    if (length == 0 || length >= needed) {
        return path;
    }
    full.resize(length);
    // \\server\share\... becomes \\?\UNC\server\share\...
    return full.compare(0, 2, L"\\\\") == 0 ? L"\\\\?\\UNC" + full.substr(1) : L"\\\\?\\" + full;
}
