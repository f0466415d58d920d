#pragma once

#include "checkdrive/program/ByteSource.h"
#include "common/UniqueHandle.h"
#include "config/FileVersion.h"

#include <windows.h>

#include <cstdint>
#include <string>

// A camera's installer is some megabytes; a program or package larger than this is not one, and
// the checker reads nothing of it (its version, icons, kind or signature).
inline constexpr std::uint64_t PROGRAM_SIZE_BOUND = 1ull << 30;

// A program or package of the drive, open for reading: a plain file (no pipe, no device) within
// PROGRAM_SIZE_BOUND, read a few bytes at a time. Reading never changes the file.
class ProgramFile : public ByteSource {
public:
    explicit ProgramFile(const std::wstring& path);

    // ERROR_SUCCESS when open; ERROR_FILE_TOO_LARGE over the bound, ERROR_BAD_FILE_TYPE for a
    // pipe or a device, else the system's error.
    DWORD GetError() const { return error; }

    std::uint64_t Size() const override { return size; }
    bool Read(std::uint64_t offset, std::size_t count, std::string& bytes) const override;

private:
    UniqueHandle<FileHandleTraits> file;
    DWORD error = ERROR_SUCCESS;
    std::uint64_t size = 0;
};

// The program's file version from its version resource, read as data by the checker's own
// reading (ProgramResources), not by version.dll: ERROR_RESOURCE_TYPE_NOT_FOUND when it has none,
// ERROR_RESOURCE_DATA_NOT_FOUND when it does not hold, ERROR_BAD_EXE_FORMAT for a file that is
// no program.
FileVersionRead ReadProgramVersion(const std::wstring& path);

// How many icons Windows finds in the file as ExtractIconExW counts them (index -1): 1 for an icon
// file whose directory holds, the icon groups of a program, 0 for anything else.
unsigned CountIcons(const std::wstring& path);
