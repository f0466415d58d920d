#pragma once

#include <windows.h>

#include <string>
#include <vector>

// What one launch saw of the program it started: for the installer's caller, which tells the
// user when an installation failed and writes what happened for the camera maker's support.
struct LaunchReport {
    // Why the start failed: the last error right after the failed call.
    DWORD error = ERROR_SUCCESS;
    // What a failed start through the shell returned in hInstApp, an SE_ERR_ code: Wine's shell
    // gives ERROR_BAD_FORMAT (11) there for a file that it cannot run, and leaves the last error 0.
    DWORD shellResult = 0;
    // A handle of the started process was had (the shell may start none of its own).
    bool processSeen = false;
    // The wait covered the program and every process it started, down to the last.
    bool wholeTreeWatched = false;
    // The started process's own exit code, when it has ended.
    bool exitCodeKnown = false;
    DWORD exitCode = 0;
    // Processes of the installation still running when the launcher stopped waiting for them.
    DWORD leftRunning = 0;
};

// How the installer's run went.
struct InstallerRun {
    bool started = false;
    // The start that counted, or the last one tried, was the shell's: the shell tells the user
    // of its own failures, or the user declined to raise the installer's rights.
    bool askedTheShell = false;
    // Why the launcher would not run the installer, in a few words for the run's last line
    // ("it is not signed"); empty when it tried to start it.
    std::wstring refusedFor;
    LaunchReport report;
};

// Whether a failed installation is told to the user, once the installer has run and the
// application is still not installed: only when the launcher knows the installation ended.
bool IsFailureToTell(const InstallerRun& run);

// One line for the debugger: the installer's exit code, or the error that kept it from starting.
std::wstring InstallerDebugLine(const InstallerRun& run);

// What the shell returned for an installer that it did not start (", the shell's hInstApp 11");
// empty for any other run.
std::wstring ShellResultText(const InstallerRun& run);

// What the launcher writes for the camera maker's support when it stops waiting for processes
// that the installation left running.
std::wstring LeftRunningDebugLine(DWORD count);

// The installed application at one look: what is stored, and its file's directory entry. Its
// version is not read while the installer runs: reading it opens the file that the installer
// may be replacing just then, which would fail the installer's copy; a new version's file has
// another last-write time or size.
struct StoredApplication {
    // The registry's value as stored, and the path it gives when its file exists (else empty).
    std::wstring stored;
    std::wstring path;
    ULONGLONG lastWrite = 0;
    ULONGLONG size = 0;
};

// Whether the installation has stored the application, judged on what was stored before the
// installer ran and what is stored now. Where nothing was installed before, once a path is
// stored. In an upgrade the old application is there from the start: only once the stored
// value, or the file's last-write time or size, has changed.
bool IsStoredByInstallation(const StoredApplication& before, const StoredApplication& now);

// The application's path as the wait judges the installation: now's path once the installation
// has stored it (IsStoredByInstallation), else empty, as for an installation that has stored
// nothing yet.
std::wstring PathStoredByInstallation(const StoredApplication& before, const StoredApplication& now);

// A process of the installation as the launcher sees it while waiting: one of the job's, or
// one that it follows by a handle of its own.
struct InstallationProcess {
    bool running;
    // Its program's full path; empty when it cannot be read.
    std::wstring image;
    // It shows a visible top-level window: the user may be at work in it.
    bool visibleWindow = false;
};

// What the launcher knows of the installation at one look.
struct InstallationFacts {
    // Processes that the job counts but does not list (its list has room for 64): each holds
    // the wait, as nothing is known of it.
    DWORD unlistedProcesses = 0;
    // The processes that the job lists and those followed outside it.
    std::vector<InstallationProcess> processes;
    // The installed application as stored now, when it names a file that exists; else empty.
    // In an upgrade, empty until the installation has changed it.
    std::wstring applicationPath;
    // Folders that many programs share (the Windows folder, the system folders, the Program
    // Files folders): an application stored there exempts its own program alone.
    std::vector<std::wstring> sharedFolders;
    // The process that the launcher started has ended.
    bool firstProcessEnded = false;
    // How long the installation has done nothing (no processor time, no input or output, no
    // process come or gone) while in the state that IdleState names.
    DWORD idleMs = 0;
};

// How long an idle installation is waited for once its first process has ended.
struct InstallationBounds {
    // The application is stored: what the installer left running (an agent, an updater).
    DWORD leftRunningIdleMs;
    // The application is not stored, and only windowless processes are left.
    DWORD failedIdleMs;
};

// A thread of a process that holds the wait, at one look: its id with its creation time (ids are
// used again), and the processor time it has used so far, in 100-nanosecond units.
struct ThreadTime {
    DWORD id;
    ULONGLONG created;
    ULONGLONG used;
};

// What the processes that hold the wait have done so far, at one look.
struct WorkSample {
    // The threads of the processes that hold the wait and that the launcher can read.
    std::vector<ThreadTime> threads;
    // The job's own processor time, in 100-nanosecond units, where it counts processes that it
    // does not list.
    ULONGLONG jobProcessorTime = 0;
    // Bytes read and written.
    ULONGLONG transferred = 0;
    DWORD processes = 0;
    // The Windows Installer service runs an installation (its execute phase), for a process of
    // this installation that is still held.
    bool installerServiceBusy = false;
};

// The processor time used between two looks, thread by thread: a thread seen in both adds what
// it used in between, a new thread all that it has, and a thread that ended nothing (it takes
// its time with it, which is no work).
ULONGLONG ProcessorTimeUsed(const std::vector<ThreadTime>& before, const std::vector<ThreadTime>& after);

// Whether the installation worked between two looks elapsedMs apart: a process came or went,
// the Windows Installer service installs, the processes used more than a tenth of a processor,
// or moved more than a few blocks of data. An agent that wakes on a timer, or polls a file, does
// not count: were it to, it would hold the splash for as long as it runs.
bool ShowsWork(const WorkSample& before, const WorkSample& after, DWORD elapsedMs);

enum class IdleState {
    // The first process runs, or a window is shown that the user may be at work in (a question,
    // a licence page), whatever is stored.
    None,
    Stored,
    NotStored,
};

// Which bound on idleness applies to the installation now.
IdleState IdleStateOf(const InstallationFacts& facts);

enum class InstallationState {
    Running,
    Over,
    // The installer has ended and stored the application, and what it left running has been
    // idle for the bound: an agent or an updater that runs for good does not hold the launcher.
    LeftRunning,
    // The installer has ended without storing the application and left only windowless
    // processes that have been idle for the bound: the installation failed.
    GivenUp,
};

// Over when no process of the installation runs but the application or a program in its folder
// (an application's own helpers, or its agent); once the first process has ended, idle
// processes hold the wait for the bound of IdleStateOf. A process still working, a window left
// open, or an installer still running are waited for however long it takes.
InstallationState JudgeInstallation(const InstallationFacts& facts, const InstallationBounds& bounds);

// The running processes that hold the wait, counting those that the job counts but does not list.
DWORD HoldingProcesses(const InstallationFacts& facts);

// A program in the application's folder or below it, the application included. An application
// at the root of a drive, or in one of the shared folders, has no folder of its own: only its
// own program counts, not the system's programs beside it.
bool IsApplicationProgram(const std::wstring& image, const std::wstring& applicationPath,
                          const std::vector<std::wstring>& sharedFolders = std::vector<std::wstring>());

// A process in a snapshot of the system: its id and its parent's.
struct ProcessEntry {
    DWORD id;
    DWORD parentId;
    // Its program's file name, without the folder.
    std::wstring name;
};

// The processes of the snapshot whose parent is one of the known ones and that are not known
// themselves. A parent id may name a process that has ended and whose id is in use again: the
// caller compares the creation times (IsChildByTime).
std::vector<ProcessEntry> ChildrenOf(const std::vector<ProcessEntry>& snapshot, const std::vector<DWORD>& known);

// Whether a process created at childCreated can be the child of a process created at
// parentCreated and ended at parentExited (0 while it runs), seen in a snapshot taken before
// snapshotTime. Otherwise its parent's id, or its own, was in use by another process.
bool IsChildByTime(ULONGLONG childCreated, ULONGLONG parentCreated, ULONGLONG parentExited, ULONGLONG snapshotTime);
