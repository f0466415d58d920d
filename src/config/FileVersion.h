#pragma once

#include "config/AppVersion.h"

#include <windows.h>

#include <string>

// What the version resource of a program file says of its version.
struct FileVersionRead {
    bool read = false;
    // The file version of the fixed file information (dwFileVersionMS and dwFileVersionLS).
    PackedVersion version = 0;
    // Why it could not be read: the file cannot be opened, or it has no version resource.
    DWORD error = ERROR_SUCCESS;
};

// Reads the file's version resource as data: nothing of the file runs.
FileVersionRead ReadFileVersion(const std::wstring& path);
