#pragma once

#include "launch/InstallerRun.h"

#include <windows.h>

#include <string>

// Lines for support about the installer's start and the wait for it, kept free of Windows calls.

// The installer's command as the launcher starts it: the quoted path, then the parameters.
std::wstring InstallerCommandLine(const std::wstring& path, const std::wstring& parameters);

// How the installer is started: through the shell, by process creation, or through the shell
// after process creation refused it with `refusal` (0: no fallback).
std::wstring InstallerWayLine(bool throughShell, DWORD refusal);

// The installer is held, in the installation's job or followed outside it; where it is not,
// the installation's own lines say why.
std::wstring JobLine();

// How and when the wait for the installer ended, as its report says.
std::wstring WaitEndLine(const LaunchReport& report, bool adopted, DWORD elapsedMs);
