#pragma once

#include "checkdrive/text/DriveFile.h"
#include "checkdrive/text/IniCopy.h"
#include "config/LauncherConfig.h"

#include <string>

// The configuration file in the launcher's folder (a full path ending in a backslash, or empty
// for none) as the launcher reads it: Windows' INI reader reads a copy of the bytes that the
// checker read, and reads from nothing when the checker reads no file there (missing, a folder,
// unreadable, larger than a configuration can be), as the launcher reads a missing file.
class DriveConfiguration {
public:
    explicit DriveConfiguration(const std::wstring& folder);

    const DriveFile& GetFile() const { return file; }
    const LauncherConfig& GetConfig() const { return config; }

private:
    const DriveFile file;
    const IniCopy copy;
    const LauncherConfig config;
};
