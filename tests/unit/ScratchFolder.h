#pragma once

#include <string>

// A fresh folder under the temporary folder, removed with its files at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::wstring& Path() const { return path; }
    std::wstring File(const std::wstring& name) const { return path + L"\\" + name; }
    void Write(const std::wstring& name, const std::string& bytes) const;
    // UTF-16LE with a byte order mark.
    void WriteUtf16(const std::wstring& name, const std::wstring& text) const;
    // Sets the file's end at `size` bytes without writing the bytes between (a sparse file where
    // the file system allows): a file as large as a hostile drive's, made in a moment.
    void Extend(const std::wstring& name, unsigned long long size) const;

private:
    std::wstring path;
};

// A file's bytes, read while another program may hold it open for writing (a log, a record);
// empty when it cannot be opened.
std::string ReadFileBytes(const std::wstring& path);
