#pragma once

#include "launch/InstallerRun.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

class InstallationJob;

// One request to start a program: its path, a parameter text, and whether to wait for
// its end and to start it hidden. Either way of starting may be used.
class ProcessLauncher {
public:
    ProcessLauncher(const wchar_t* path, const wchar_t* parameters);
    virtual ~ProcessLauncher() = default;

    void SetWait(bool value) { wait = value; }
    bool GetWait() const { return wait; }
    void SetHidden(bool value) { hidden = value; }
    bool GetHidden() const { return hidden; }
    // A waited-for program goes into the job at once, and the wait lasts until the job's
    // processes have ended; where it cannot go in, the wait is for the program alone.
    void SetJob(InstallationJob* value) { job = value; }
    // The shell runs the program in its own folder, as process creation does.
    void RunShellInOwnFolder();
    // A program started through the shell and not waited for is given up to this long to be
    // ready for its user's input (0, the default: not at all); a program without windows is at
    // once.
    void SetReadyWait(DWORD longestMs) { readyWaitMs = longestMs; }

    // Through the shell ("open", no working directory unless asked for); true when the shell
    // reported success.
    bool LaunchWithShell();
    // By process creation in the program's own folder, with the command line that programs
    // expect: the quoted program path, a blank, the parameter text. True when the process
    // was created.
    bool LaunchWithCreateProcess();

    // What the last launch saw: why it failed, or how the program ended.
    const LaunchReport& GetReport() const { return report; }

private:
    // Waits as asked for the started process (already running), and records its end.
    void WaitForProcess(HANDLE process, bool adopted);

    std::wstring programPath;
    std::wstring parameters;
    bool wait = false;
    bool hidden = false;
    DWORD readyWaitMs = 0;
    InstallationJob* job = nullptr;
    std::wstring shellFolder;
    LaunchReport report;
};

// The process creation that LaunchWithCreateProcess calls: CreateProcessW. Tests put their
// own function here to produce failures that Wine cannot, such as Windows refusing to raise
// a program's rights (ERROR_ELEVATION_REQUIRED).
extern decltype(&::CreateProcessW) CreateProcessForLaunch;
// The same for LaunchWithShell: ShellExecuteExW. Tests make it fail as the shell does when
// the user declines to raise a program's rights (ERROR_CANCELLED), which Wine never asks.
extern decltype(&::ShellExecuteExW) ShellExecuteForLaunch;
// How long the shell's process waits before it joins the job: 0. Tests delay it, so that what
// the process starts at once has surely started outside the job.
extern DWORD ShellProcessJoinDelayMs;
