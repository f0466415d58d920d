#include "launch/InstallerRun.h"

#include "common/TextRules.h"
#include "launch/ProcessFacts.h"

#include <algorithm>

bool IsFailureToTell(const InstallerRun& run)
{
    if (!run.started) {
        return !run.askedTheShell;
    }
    if (run.report.wholeTreeWatched) {
        return true;
    }
    // Only the first process was watched: a starter that ended with 0 may have left the
    // real installer running, so only a failure that it reported itself counts.
    return run.report.exitCodeKnown && run.report.exitCode != 0;
}

std::wstring ShellResultText(const InstallerRun& run)
{
    return run.askedTheShell && !run.started ? L", the shell's hInstApp " + DecimalText(run.report.shellResult)
                                             : std::wstring();
}

std::wstring InstallerDebugLine(const InstallerRun& run)
{
    const std::wstring prefix = L"start.exe: the installer ";
    if (!run.started) {
        return prefix + L"did not start, error " + DecimalText(run.report.error) + ShellResultText(run) + L"\n";
    }
    if (run.report.exitCodeKnown) {
        return prefix + L"ended with exit code " + DecimalText(run.report.exitCode) + L"\n";
    }
    if (!run.report.processSeen) {
        return prefix + L"was started without a process to wait for\n";
    }
    return prefix + L"was started; its exit code is not known\n";
}

std::wstring LeftRunningDebugLine(DWORD count)
{
    return L"start.exe: stopped waiting for " + DecimalText(count) +
           (count == 1 ? L" process" : L" processes") + L" that the installation left running\n";
}

bool IsStoredByInstallation(const StoredApplication& before, const StoredApplication& now)
{
    if (now.path.empty()) {
        return false;
    }
    if (before.path.empty()) {
        return true;
    }
    return now.stored != before.stored || now.lastWrite != before.lastWrite || now.size != before.size;
}

std::wstring PathStoredByInstallation(const StoredApplication& before, const StoredApplication& now)
{
    return IsStoredByInstallation(before, now) ? now.path : std::wstring();
}

bool IsApplicationProgram(const std::wstring& image, const std::wstring& applicationPath,
                          const std::vector<std::wstring>& sharedFolders)
{
    if (applicationPath.empty() || image.empty()) {
        return false;
    }
    if (IsSameFileName(image, applicationPath)) {
        return true;
    }
    const std::size_t lastSeparator = applicationPath.find_last_of(L"\\/");
    // "C:\app.exe" and "app.exe" have no folder of their own.
    if (lastSeparator == std::wstring::npos || lastSeparator <= 2) {
        return false;
    }
    const std::wstring folder = applicationPath.substr(0, lastSeparator);
    for (std::wstring shared : sharedFolders) {
        while (!shared.empty() && IsPathSeparator(shared.back())) {
            shared.pop_back();
        }
        if (IsSameFileName(shared, folder)) {
            return false;
        }
    }
    const std::size_t folderLength = lastSeparator + 1;
    return image.size() > folderLength &&
           IsSameFileName(image.substr(0, folderLength - 1), applicationPath.substr(0, folderLength - 1)) &&
           IsPathSeparator(image[folderLength - 1]);
}

DWORD HoldingProcesses(const InstallationFacts& facts)
{
    DWORD holding = facts.unlistedProcesses;
    for (const InstallationProcess& process : facts.processes) {
        if (process.running && !IsApplicationProgram(process.image, facts.applicationPath, facts.sharedFolders)) {
            ++holding;
        }
    }
    return holding;
}

ULONGLONG ProcessorTimeUsed(const std::vector<ThreadTime>& before, const std::vector<ThreadTime>& after)
{
    ULONGLONG used = 0;
    for (const ThreadTime& thread : after) {
        const auto seen = std::find_if(before.begin(), before.end(), [&thread](const ThreadTime& earlier) {
            return earlier.id == thread.id && earlier.created == thread.created;
        });
        if (seen == before.end()) {
            used += thread.used;
        } else if (thread.used > seen->used) {
            used += thread.used - seen->used;
        }
    }
    return used;
}

bool ShowsWork(const WorkSample& before, const WorkSample& after, DWORD elapsedMs)
{
    // A tenth of one processor, and 64 KiB, in the time between the looks. Wine spends some
    // 4 % of a processor on a program that polls a file twenty times a second.
    const ULONGLONG busyTime = static_cast<ULONGLONG>(elapsedMs) * 10000 / 10;
    const ULONGLONG busyBytes = 64 * 1024;
    // The job's total and the bytes fall only when a process leaves, which counts already.
    const ULONGLONG used = ProcessorTimeUsed(before.threads, after.threads) +
                           (after.jobProcessorTime > before.jobProcessorTime
                                ? after.jobProcessorTime - before.jobProcessorTime
                                : 0);
    return after.processes != before.processes || after.installerServiceBusy || used > busyTime ||
           (after.transferred > before.transferred && after.transferred - before.transferred >= busyBytes);
}

IdleState IdleStateOf(const InstallationFacts& facts)
{
    if (!facts.firstProcessEnded) {
        return IdleState::None;
    }
    // The application's own window (an installer may start it) is no part of the installation.
    const bool windowShown = std::any_of(facts.processes.begin(), facts.processes.end(),
                                         [&facts](const InstallationProcess& process) {
                                             return process.running && process.visibleWindow &&
                                                    !IsApplicationProgram(process.image, facts.applicationPath,
                                                                          facts.sharedFolders);
                                         });
    if (windowShown) {
        return IdleState::None;
    }
    return facts.applicationPath.empty() ? IdleState::NotStored : IdleState::Stored;
}

InstallationState JudgeInstallation(const InstallationFacts& facts, const InstallationBounds& bounds)
{
    if (HoldingProcesses(facts) == 0) {
        return InstallationState::Over;
    }
    switch (IdleStateOf(facts)) {
    case IdleState::Stored:
        return facts.idleMs >= bounds.leftRunningIdleMs ? InstallationState::LeftRunning : InstallationState::Running;
    case IdleState::NotStored:
        return facts.idleMs >= bounds.failedIdleMs ? InstallationState::GivenUp : InstallationState::Running;
    case IdleState::None:
        break;
    }
    return InstallationState::Running;
}

std::vector<ProcessEntry> ChildrenOf(const std::vector<ProcessEntry>& snapshot, const std::vector<DWORD>& known)
{
    const auto isKnown = [&known](DWORD id) { return std::find(known.begin(), known.end(), id) != known.end(); };
    std::vector<ProcessEntry> children;
    for (const ProcessEntry& entry : snapshot) {
        if (entry.id != entry.parentId && isKnown(entry.parentId) && !isKnown(entry.id)) {
            children.push_back(entry);
        }
    }
    return children;
}

bool IsChildByTime(ULONGLONG childCreated, ULONGLONG parentCreated, ULONGLONG parentExited, ULONGLONG snapshotTime)
{
    return childCreated != 0 && childCreated >= parentCreated && childCreated <= snapshotTime &&
           (parentExited == 0 || childCreated <= parentExited);
}
