#pragma once

#include <string>

// The kinds of storage interface whose parents are listed, in the order they are listed:
// a camera's storage shows as a disk, or on some cameras as a CD-ROM drive only.
enum class StorageKind { Disk, CdRom };

// One present storage interface's parent device identifier, and the kind of that interface.
struct ParentDevice {
    StorageKind kind;
    std::wstring id;
};
