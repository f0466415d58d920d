#pragma once

#include <string>

// A file of the drive as the checker finds it. Reading never changes the file.
class DriveFile {
public:
    enum class State { Read, Missing, Folder, TooLarge, Unreadable };

    // Reads the whole file when it has at most `limit` bytes; a larger one is not read, and
    // neither is a pipe or a device (Unreadable).
    DriveFile(const std::wstring& path, unsigned long limit);

    State GetState() const { return state; }
    const std::string& GetBytes() const { return bytes; }
    unsigned long long GetSize() const { return size; }
    // Why the file could not be read, in the system's words.
    const std::wstring& GetProblem() const { return problem; }

private:
    void Read(const std::wstring& path, unsigned long limit);

    State state = State::Missing;
    std::string bytes;
    unsigned long long size = 0;
    std::wstring problem;
};

// What lies at a path: nothing, a file, a folder, or another thing that its folder lists, a pipe
// or a device (as Wine shows a Linux FIFO, or a link to a device, on a drive), which nothing of
// the checker reads.
enum class PathKind { Nothing, File, Folder, Device };
PathKind KindOfPath(const std::wstring& path);

// A full path as Windows' file functions take it at any length: over MAX_PATH, in its "\\?\"
// form. The drive folder may lie deep on the maker's PC.
std::wstring ExtendedLengthPath(const std::wstring& path);
