#pragma once

#include <string>

// A copy of a drive's INI file that Windows' INI reader reads in the file's place: the bytes that
// the checker read (within its bound) and checked, in a scratch file of the temporary folder,
// removed when the copy ends. So the reader reads what the checker checked, and is never handed
// what the launcher's reader is never handed either (a file larger than a configuration, a pipe
// or a device), nor a path longer than it takes (MAX_PATH: it reads nothing from one). Made from
// no bytes, it reads as a missing file does.
class IniCopy {
public:
    // Throws std::runtime_error when the temporary folder takes no file.
    explicit IniCopy(const std::string& bytes);
    ~IniCopy();
    IniCopy(const IniCopy&) = delete;
    IniCopy& operator=(const IniCopy&) = delete;

    const std::wstring& GetPath() const { return path; }

private:
    std::wstring path;
};
