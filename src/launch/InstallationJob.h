#pragma once

#include "common/UniqueHandle.h"
#include "launch/InstallerRun.h"
#include "launch/ProcessFacts.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// How the wait for an installation ended.
struct InstallationEnd {
    // Every process of the installation was held, in the job or by a handle of the launcher's
    // own, and followed to its end or to a bound on idleness.
    bool watched = false;
    // Processes still running that the launcher stopped waiting for.
    DWORD leftRunning = 0;
    // The wait ended at its ceiling (InstallationState::Ceiling).
    bool ceilingReached = false;
};

// The installer and every process that it starts, directly or further down. Many installers
// are a small starter that ends at once and leaves the real installer running; waiting for the
// installation waits for that one too. The processes go into a job, whose completion port tells
// when one of them starts or ends. What the job cannot take (an elevated process, a process in
// a job of Windows' own, a child that broke away from the job, a process that has ended before
// it was handed over) is followed by a handle with query rights alone, and its children are
// found in snapshots of the system. Closing the job ends none of its processes.
class InstallationJob {
public:
    // Once the installer has ended and stored the application, what it left running (an agent,
    // an updater) holds the wait until it has been idle this long.
    static const DWORD LEFT_RUNNING_IDLE_MS = 60000;
    // An installer that has ended without storing the application, leaving only windowless
    // processes, has failed once those have been idle this long.
    static const DWORD FAILED_IDLE_MS = 600000;

    // stored gives the installed application's path as it is stored now, when its file exists and
    // the installation has stored it (empty otherwise; in an upgrade, until the installation has
    // changed it), and when it was written: a process of that program, or of a program in its
    // folder, does not hold the wait. Tests shorten the bounds.
    explicit InstallationJob(std::function<StoredByInstallation()> stored,
                             InstallationBounds bounds = {LEFT_RUNNING_IDLE_MS, FAILED_IDLE_MS});

    // Takes the started process into the installation, and with it the processes that it has
    // started already, and theirs: into the job, or else followed. False when the process can be
    // held neither way, and the caller waits for that process alone.
    bool Adopt(HANDLE process);

    // Returns once no process of the installation runs but the installed application and the
    // programs in its folder, or once what is left has been idle for its bound; firstProcess
    // is the process that the launcher started.
    InstallationEnd WaitForEnd(HANDLE firstProcess);

private:
    // A process of the installation, held from when it was found to the end of the wait, so
    // that its id is not given to another process meanwhile.
    struct HeldProcess {
        DWORD id;
        ProcessTimes times;
        UniqueKernelHandle handle;
        // Its program's long path, once read.
        std::wstring image;
    };

    InstallationLook LookAtInstallation(HANDLE firstProcess, DWORD atMs);
    void Hold(DWORD id, UniqueKernelHandle handle);
    void TakeDescendants(const std::vector<ProcessEntry>& snapshot, ULONGLONG snapshotTime);
    bool TakeChild(const ProcessEntry& child, const HeldProcess& parent, ULONGLONG snapshotTime);
    const HeldProcess* Held(DWORD id) const;
    WorkSample WorkOfHolding(const InstallationFacts& facts) const;

    std::function<StoredByInstallation()> stored;
    InstallationBounds bounds;
    std::vector<std::wstring> sharedFolders;
    UniqueKernelHandle job;
    UniqueKernelHandle port;
    std::vector<HeldProcess> held;
    // The ids of the running processes of the last look, in the order of its facts.
    std::vector<DWORD> runningIds;
    // The work of the holding processes at the last look that measured it.
    WorkSample lastWork;
    bool workSampled = false;
    // Processes of the installation that could not be held: told once each, and the
    // installation is then not known to have ended.
    std::vector<DWORD> unfollowable;
};

// The job's assignment and the opening of the installation's processes. Tests refuse them as
// Windows does for an elevated process or one in a job of its own, which Wine cannot.
extern decltype(&::AssignProcessToJobObject) AssignProcessForInstallation;
extern decltype(&::OpenProcess) OpenProcessForInstallation;
// A process's program as Windows names it: Wine gives the long path of a program started by its
// 8.3 path, Windows the path it was started by; tests give the 8.3 path.
extern std::wstring (*ImageNameForInstallation)(HANDLE process);
// The job's creation: tests refuse it, as a Windows short of resources would.
extern decltype(&::CreateJobObjectW) CreateJobForInstallation;
// Called in each look once it has read which held processes have ended and then the system's
// processes and the job's: tests start a process there, unseen by the look, as a starter may at
// any moment. And each look as taken: tests record real installers' looks.
extern void (*AfterInstallationReads)();
extern void (*InstallationLookSeen)(const InstallationLook& look);
// The mutex that the Windows Installer service holds while it installs; tests name one of their own.
extern const wchar_t* InstallerServiceMutexName;
