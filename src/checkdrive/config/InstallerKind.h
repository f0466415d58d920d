#pragma once

#include "checkdrive/report/Finding.h"
#include "launch/SignatureRule.h"

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

// The error about an installer that the launcher does not start for its kind: kind is the
// launcher's judgement of CmdName and its content, content what the file holds (ContentKind).
// It says what the file is and the name to give it. None for a program named .exe or a package
// named .msi. A name of another kind is an error where start.exe is signed (launcherSigned),
// which runs none, and information elsewhere. line: CmdName's line.
std::vector<Finding> InstallerKindFindings(const std::wstring& cmdName, unsigned line, InstallerKind kind,
                                           InstallerKind content, bool launcherSigned);

// Reads the installer's first bytes and judges them as the launcher does at every start.
std::vector<Finding> CheckInstallerKind(const std::wstring& installerPath, const std::wstring& cmdName,
                                        unsigned line, bool launcherSigned);
