#pragma once

#include <string>

// A path that can be joined from a folder and a file name and that yields its folder.
class FilePath {
public:
    explicit FilePath(const wchar_t* path);
    FilePath(const wchar_t* folder, const wchar_t* fileName);
    virtual ~FilePath() = default;

    const std::wstring& GetPath() const { return path; }
    std::wstring GetFolder() const;

private:
    std::wstring path;
};
