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
    // Processes of the installation still running when the launcher stopped waiting for them.
    DWORD leftRunning = 0;
    // The installed application, started by the installation itself, ran when the wait ended.
    bool applicationRunning = false;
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

// What the launcher writes for the camera maker's support when it stops waiting for processes
// that the installation left running.
std::wstring LeftRunningDebugLine(DWORD count);

// A process of the installation as the launcher sees it while waiting.
struct InstallationProcess {
    bool running;
    // Its program's full path; empty when it cannot be read.
    std::wstring image;
};

// What the launcher knows of the installation at one look at its job.
struct InstallationFacts {
    // The job's own count of running processes, those of jobs nested in it included: the news
    // that a job has emptied may be a nested job's, so only this count says the installation is.
    DWORD activeProcesses = 0;
    // The processes that the job lists; it may list fewer than it counts.
    std::vector<InstallationProcess> processes;
    // The installed application as stored now, when it names a file that exists; else empty.
    std::wstring applicationPath;
    // The process that the launcher started has ended.
    bool firstProcessEnded = false;
    // How long the first process has been ended with the application stored.
    DWORD settledMs = 0;
};

enum class InstallationState {
    Running,
    Over,
    // The installer has ended and stored the application, and what it left running has had its
    // time: an agent or an updater that runs for good does not hold the launcher.
    LeftRunning,
};

// Over when no process of the installation runs but the application or a program in its folder
// (an application's own helpers, or its agent); once the first process has ended and the
// application is stored, the others hold the wait for leftRunningWaitMs at most. An installer
// that has not stored the application is waited for however long it takes.
InstallationState JudgeInstallation(const InstallationFacts& facts, DWORD leftRunningWaitMs);

// The running processes that hold the wait, counting those that the job counts but does not list.
DWORD HoldingProcesses(const InstallationFacts& facts);

// A program in the application's folder or below it, the application included. An application
// at the root of a drive has no folder of its own: only its own program counts.
bool IsApplicationProgram(const std::wstring& image, const std::wstring& applicationPath);

// The installed application itself runs among the processes (an empty path names none).
bool IsApplicationRunning(const std::vector<InstallationProcess>& processes, const std::wstring& applicationPath);

// A process in a snapshot of the system: its id and its parent's.
struct ProcessEntry {
    DWORD id;
    DWORD parentId;
};

// The processes of the snapshot whose parent is one of the known ones and that are not known
// themselves. A parent id may name a process that has ended and whose id is in use again: the
// caller compares the creation times.
std::vector<ProcessEntry> ChildrenOf(const std::vector<ProcessEntry>& snapshot, const std::vector<DWORD>& known);
