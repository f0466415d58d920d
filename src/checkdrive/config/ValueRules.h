#pragma once

#include "checkdrive/config/ConfigReading.h"
#include "checkdrive/report/Finding.h"
#include "checkdrive/text/IniScan.h"

#include <string>
#include <vector>

// Where the installer named by CmdName lies, seen from the drive folder.
enum class CmdNamePlace {
    Inside,
    Empty,
    NetworkPath,  // \\server\share\...
    DriveLetter,  // C:\..., C:...
    Rooted,       // \setup.exe: the root of some drive
    Escapes,      // ..\setup.exe: above the drive folder
};

CmdNamePlace PlaceOfCmdName(const std::wstring& cmdName);

// What the drive holds under CmdName's path, for names inside the drive folder.
enum class InstallerFile { NotLooked, Missing, File, Folder, Device };

bool IsFourHexDigits(const std::wstring& text);
// Decimal digits with an optional sign.
bool IsWholeNumber(const std::wstring& text);

// A Windows Installer package (CmdName ending in .msi) run with no user interface at all
// (msiexec's /q, /qn, /quiet), which also suppresses the prompt for administrator rights.
bool SilencesElevationPrompt(const std::wstring& cmdName, const std::wstring& cmdParam);

// The findings about the values: Force, VID, PID, AppName, CmdName and its file,
// CmdParam, and the texts of [DeviceError] and [InstallError] for the thirty languages.
std::vector<Finding> ValueFindings(const ConfigReading& reading, const std::vector<IniLine>& lines,
                                   InstallerFile installer);

// What the launcher runs on when it finds no usable file: "camera check forced, VID 0D64, ..."
std::wstring DescribeSettings(const ConfigReading& reading);

// For --show: one line per language with the caption and text of the error box, then, when
// the drive has texts for a failed installation, one per language for that box ("none" where
// the launcher shows none).
std::vector<std::wstring> BoxLines(const ConfigReading& reading);
