#pragma once

#include "config/AppVersion.h"

// What the version resource of a program file says of its version. Free of Windows headers, for
// the rules that judge it.
struct FileVersionRead {
    bool read = false;
    // The file version of the fixed file information (dwFileVersionMS and dwFileVersionLS).
    PackedVersion version = 0;
    // Why it could not be read, as a Windows error code (a DWORD): the file cannot be opened, or it
    // has no version resource. 0 when it was read.
    unsigned long error = 0;
};
