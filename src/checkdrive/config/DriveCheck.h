#pragma once

#include "checkdrive/report/Finding.h"

#include <string>
#include <vector>

// What the checker found on a drive folder, and the error box of each language.
struct DriveReport {
    std::vector<Finding> findings;
    std::vector<std::wstring> boxes;
};

// Checks the drive folder: autorun.inf in it, start.exe (there, or where autorun.inf's
// open= names it), the configuration file beside it as the launcher reads it, and the
// installer it names. Only reads.
DriveReport CheckDrive(const std::wstring& folder);

// AppName as the launcher reads it from the configuration file in the folder.
std::wstring AppNameInDrive(const std::wstring& folder);

// Where the installer belongs on the drive: CmdName as the launcher reads it, when it names
// a path inside the folder; empty otherwise.
std::wstring InstallerPathInDrive(const std::wstring& folder);

// The camera's identifiers as the launcher reads them from the configuration file in the
// folder, defaults included: "0D64 5566".
std::wstring VidPidInDrive(const std::wstring& folder);

// The folder's full path, ending in a backslash; empty when it has none.
std::wstring DriveFolderPath(const std::wstring& folder);
