#include "launch/FilePath.h"

#include "launch/PathText.h"

namespace {

std::wstring TextOrEmpty(const wchar_t* text)
{
    return text != nullptr ? std::wstring(text) : std::wstring();
}

} // namespace

FilePath::FilePath(const wchar_t* path) : path(TextOrEmpty(path)) {}

FilePath::FilePath(const wchar_t* folder, const wchar_t* fileName)
    : path(JoinFolderAndName(TextOrEmpty(folder), TextOrEmpty(fileName)))
{
}

std::wstring FilePath::GetFolder() const
{
    return FolderOfPath(path);
}
