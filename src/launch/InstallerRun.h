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
    // The wait ended at its ceiling: the installation is not known to have ended.
    bool ceilingReached = false;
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
    // The file's last-write time and size, and the last-write time of the key that holds the value.
    ULONGLONG lastWrite = 0;
    ULONGLONG size = 0;
    ULONGLONG keyWritten = 0;
};

// Whether the installation has stored the application, judged on what was stored before the
// installer ran and what is stored now. Where nothing was installed before, once a path is
// stored. In an upgrade the old application is there from the start: only once the stored
// value, or the file's last-write time or size, has changed.
bool IsStoredByInstallation(const StoredApplication& before, const StoredApplication& now);

// What the installation has stored, as the wait judges it: now's path once the installation has
// stored it (IsStoredByInstallation), else empty, as for an installation that has stored nothing
// yet; and when it was written: the key's last-write time where the value changed, the file's
// where only the file did (an upgrade in place). A copied file may keep an older time.
struct StoredByInstallation {
    std::wstring path;
    ULONGLONG written = 0;
};
StoredByInstallation StoredByInstallationNow(const StoredApplication& before, const StoredApplication& now);

// A process of the installation as the launcher sees it while waiting: one of the job's, or
// one that it follows by a handle of its own.
struct InstallationProcess {
    bool running;
    // Its program's full path; empty when it cannot be read.
    std::wstring image;
    // It shows a visible top-level window: the user may be at work in it.
    bool visibleWindow = false;
    // When it was created, in the units of SystemTimeNow; 0 when it cannot be read.
    ULONGLONG created = 0;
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
    // The process that the launcher started has ended, and when it was created.
    bool firstProcessEnded = false;
    ULONGLONG installerStarted = 0;
    // Worked out over the looks (JudgeLook): how long the installation has done nothing while in
    // the state that IdleState names, and when the application was stored (0 while it is not).
    DWORD idleMs = 0;
    ULONGLONG storedAt = 0;
};

// How long the installation is waited for once its first process has ended.
struct InstallationBounds {
    // The application is stored: what the installer left running (an agent, an updater), idle.
    DWORD leftRunningIdleMs;
    // The application is not stored, and only windowless processes are left, idle.
    DWORD failedIdleMs;
    // The application is stored: whatever is left, however busy, and windows included.
    DWORD ceilingMs = 600000;
    // Work is judged over this much time: a program that polls costs a share of the processor
    // that grows with the slowness of the machine, and one look measures it coarsely.
    DWORD workWindowMs = 5000;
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

// What the processes that hold the wait did between two looks: processor time, in 100-nanosecond
// units, thread by thread and the job's own where it counts processes that it does not list;
// and bytes read and written. A count that fell (a process left) adds nothing.
struct WorkDone {
    ULONGLONG processorTime;
    ULONGLONG transferred;
};
WorkDone WorkBetween(const WorkSample& before, const WorkSample& after);

// Whether the Windows Installer service installs, from the opening of its mutex: a mutex that
// exists but refuses the launcher's access counts.
bool IsInstallerServiceBusy(bool opened, DWORD openError);

enum class IdleState {
    // The first process runs, or a window is shown that the user may be at work in (a question,
    // a licence page, a finish page), whatever is stored; once the application is stored, only a
    // window of a process that was there before (facts.storedAt).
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
    // The application has been stored, with the installer's first process ended, for the
    // ceiling: what is left does not hold the launcher, whatever it does. The installation is
    // not known to have ended.
    Ceiling,
};

// Over when no process of the installation runs but the application or a program in its folder
// (an application's own helpers, or its agent); once the first process has ended, idle
// processes hold the wait for the bound of IdleStateOf. A process still working, a window left
// open, or an installer still running are waited for however long it takes (JudgeLook bounds
// them once the application is stored).
InstallationState JudgeInstallation(const InstallationFacts& facts, const InstallationBounds& bounds);

// The running processes that hold the wait, counting those that the job counts but does not list.
DWORD HoldingProcesses(const InstallationFacts& facts);

// One look at the installation.
struct InstallationLook {
    // When it was taken: milliseconds since the wait began, and the system's time in the units of
    // the processes' creation times.
    DWORD atMs = 0;
    ULONGLONG now = 0;
    InstallationFacts facts;
    // Once the installation has stored the application: when it was written
    // (StoredByInstallation).
    ULONGLONG storeWritten = 0;
    // What the processes that hold the wait did since the last look.
    WorkDone work = {0, 0};
    // The Windows Installer service installs, for a process of the installation that is held.
    bool installerServiceBusy = false;
};

// What the wait remembers of the looks before.
struct WaitMemory {
    IdleState state = IdleState::None;
    DWORD holding = 0;
    DWORD idleSince = 0;
    // The work of the looks within the last work window, each at the time of its look: the last
    // RECENT_LOOKS at most (a look comes every half second, or sooner at the job's news).
    struct Step {
        DWORD atMs;
        WorkDone work;
    };
    static const unsigned RECENT_LOOKS = 32;
    Step recent[RECENT_LOOKS] = {};
    unsigned recentCount = 0;
    // The system's time of the last look that found nothing stored, and when the application was
    // stored, judged between that and the look that found it.
    ULONGLONG lastUnstoredAt = 0;
    ULONGLONG storedAt = 0;
    // Since when the application has been stored with the installer's first process ended.
    bool ceilingRunning = false;
    DWORD ceilingFrom = 0;
};

// The wait's judgement of one look, after those that memory remembers (and now this one too).
// Idle means: no process came or went, Windows Installer did not install, and over the last work
// window the processes that hold the wait used less than a third of one processor and moved less
// than 128 KiB a second: a program that polls a file 50 times a second stays under it where Wine
// is emulated on a busy machine, a step that keeps a processor busy is far above it. A window of a
// process created after the application was stored (a readme, a web page) is the owner's to read
// and holds nothing; once stored, the ceiling bounds the wait, windows included.
InstallationState JudgeLook(WaitMemory& memory, const InstallationLook& look, const InstallationBounds& bounds);

// The support lines of a wait that was given up after idleMs, and of one that reached its ceiling:
// with the programs left running that hold the wait.
std::wstring GivenUpLine(const InstallationFacts& facts, DWORD idleMs);
std::wstring CeilingLine(const InstallationFacts& facts, DWORD ceilingMs);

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
