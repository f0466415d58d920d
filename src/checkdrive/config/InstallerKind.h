#pragma once

#include "checkdrive/report/Finding.h"
#include "launch/SignatureRule.h"

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

// What the first bytes of a file are, whatever its name: a Windows program (Program), a Windows
// Installer package (Package), or neither (OtherContent). Judged by the launcher's own rule.
InstallerKind ContentKind(const BYTE* head, std::size_t size);

// The error about an installer that the launcher does not start for its kind: kind is the
// launcher's judgement of CmdName and its content, content what the file holds (ContentKind).
// It says what the file is and the name to give it. None for a program named .exe or a package
// named .msi. line: CmdName's line.
std::vector<Finding> InstallerKindFindings(const std::wstring& cmdName, unsigned line, InstallerKind kind,
                                           InstallerKind content);

// Reads the installer's first bytes and judges them as the launcher does at every start.
std::vector<Finding> CheckInstallerKind(const std::wstring& installerPath, const std::wstring& cmdName,
                                        unsigned line);
