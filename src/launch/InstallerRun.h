#pragma once

#include <windows.h>

#include <string>
#include <vector>

// What one launch saw of the program it started: for the installer's caller, which tells the
// user when an installation failed and writes what happened for the camera maker's support.
struct LaunchReport {
    // Why the start failed: the last error right after the failed call.
    DWORD error = ERROR_SUCCESS;
    // A handle of the started process was had (the shell may start none of its own).
    bool processSeen = false;
    // The wait covered the program and every process it started, down to the last.
    bool wholeTreeWatched = false;
    // The started process's own exit code, when it has ended.
    bool exitCodeKnown = false;
    DWORD exitCode = 0;
};

// How the installer's run went.
struct InstallerRun {
    bool started = false;
    // The start that counted, or the last one tried, was the shell's: the shell tells the user
    // of its own failures, or the user declined to raise the installer's rights.
    bool askedTheShell = false;
    LaunchReport report;
};

// Whether a failed installation is told to the user, once the installer has run and the
// application is still not installed: only when the launcher knows the installation ended.
bool IsFailureToTell(const InstallerRun& run);

// One line for the debugger: the installer's exit code, or the error that kept it from starting.
std::wstring InstallerDebugLine(const InstallerRun& run);

// A process of the installation as the launcher sees it while waiting.
struct InstallationProcess {
    bool running;
    // Its program's full path; empty when it cannot be read.
    std::wstring image;
};

// The installation is over when no process of it runs but the installed application itself,
// which the installer may have started at its end (an empty path names no application).
bool IsInstallationOver(const std::vector<InstallationProcess>& processes, const std::wstring& applicationPath);
