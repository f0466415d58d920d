/*
 * Fixes the path text at construction and works its folder out afresh on each call.
 */
#include "launch/FilePath.h"

#include "launch/PathText.h"

FilePath::FilePath(const wchar_t* path) : path(TextOrEmpty(path)) {}

FilePath::FilePath(const wchar_t* folder, const wchar_t* fileName)
    : path(JoinFolderAndName(TextOrEmpty(folder), TextOrEmpty(fileName)))
{
}

std::wstring FilePath::GetFolder() const
{
    return FolderOfPath(path);
}
