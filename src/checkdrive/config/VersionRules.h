#pragma once

#include "checkdrive/config/ConfigReading.h"
#include "checkdrive/report/Finding.h"
#include "checkdrive/text/IniScan.h"
#include "config/FileVersionRead.h"

#include <vector>

// What the launcher does on a PC where the drive's installer ended well and left the
// application older than AppVersion, as the findings say it.
extern const wchar_t* const LEFT_OLDER_ONCE;

// The findings about AppVersion: its form, and how the installer's own version resource stands
// against it. installer: the version read from the installer on the drive, or null when CmdName
// names no file there (its own finding says so).
std::vector<Finding> AppVersionFindings(const ConfigReading& reading, const std::vector<IniLine>& lines,
                                        const FileVersionRead* installer);
