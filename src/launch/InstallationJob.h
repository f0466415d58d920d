#pragma once

#include "common/UniqueHandle.h"
#include "launch/InstallerRun.h"

#include <windows.h>

#include <functional>
#include <string>

// How the wait for an installation ended.
struct InstallationEnd {
    // The job's processes were followed to the end (or to the bound on what was left running).
    bool watched = false;
    // Processes still running that the launcher stopped waiting for.
    DWORD leftRunning = 0;
    // The installed application, started by the installation, was among them or ran beside them.
    bool applicationRunning = false;
};

// The installer and every process that it starts, directly or further down, held in a job
// whose completion port tells when one of them starts or ends. Many installers are a small
// starter that ends at once and leaves the real installer running; waiting for the job waits
// for that one too. Closing the job ends none of its processes.
class InstallationJob {
public:
    // At most this long, once the installer has ended and stored the application, the processes
    // that it left running (an agent, an updater) hold the wait.
    static const DWORD LEFT_RUNNING_WAIT_MS = 60000;

    // applicationPath gives the installed application's path as it is stored now, when its file
    // exists (empty otherwise): a process of that program, or of a program in its folder, does
    // not hold the wait. Tests shorten leftRunningWaitMs.
    explicit InstallationJob(std::function<std::wstring()> applicationPath,
                             DWORD leftRunningWaitMs = LEFT_RUNNING_WAIT_MS);

    // Puts a process into the job, and with it the processes that it has started already, and
    // theirs. False when the process cannot go in, and the caller waits for that process alone:
    // no job could be made, the launcher itself runs in a job on a Windows without nested
    // jobs, the handle lacks the rights, or the process has already ended.
    bool Adopt(HANDLE process);

    // Returns once no process of the job runs but the installed application and the programs
    // in its folder, or once what the installation left running has had its time; firstProcess
    // is the process that the launcher started. Not watched when the job's messages cannot be
    // read, so that nothing was seen to end.
    InstallationEnd WaitForEnd(HANDLE firstProcess) const;

private:
    void AdoptStartedChildren(HANDLE process);
    InstallationFacts LookAtInstallation(HANDLE firstProcess) const;

    std::function<std::wstring()> applicationPath;
    DWORD leftRunningWaitMs;
    UniqueKernelHandle job;
    UniqueKernelHandle port;
};
