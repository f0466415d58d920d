#pragma once

#include "common/UniqueHandle.h"

#include <windows.h>

#include <functional>
#include <string>

// The installer and every process that it starts, directly or further down, held in a job
// whose completion port tells when one of them ends. Many installers are a small starter that
// ends at once and leaves the real installer running; waiting for the job waits for that one
// too. Closing the job ends none of its processes.
class InstallationJob {
public:
    // applicationPath gives the installed application's path as it is stored now (empty while
    // none is): a process of that program does not hold the wait.
    explicit InstallationJob(std::function<std::wstring()> applicationPath);

    // Puts a process into the job. False when it cannot be, and the caller waits for that
    // process alone: no job could be made, the launcher itself runs in a job on a Windows
    // without nested jobs, the handle lacks the rights, or the process has already ended.
    bool Adopt(HANDLE process);

    // Returns once no process of the job runs but the installed application. False when the
    // job's messages cannot be read, so that nothing was seen to end.
    bool WaitForEnd() const;

private:
    bool IsOver() const;

    std::function<std::wstring()> applicationPath;
    UniqueKernelHandle job;
    UniqueKernelHandle port;
};
