#pragma once

#include "checkdrive/program/ByteSource.h"

#include <string>

// Whether a file's compound-file header holds, as a Windows Installer package's must before the
// checker hands the package to Windows Installer's reader: the signature, byte order, sector sizes
// of version 3 (512) or 4 (4096), a mini stream cutoff of 4096, and counts and first sectors of
// the allocation tables and the directory that lie within the file. On false, `why` says what
// does not hold. The header alone is read.
bool CompoundFileHeaderHolds(const ByteSource& file, std::wstring* why);
