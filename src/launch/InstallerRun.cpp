#include "launch/InstallerRun.h"

#include "common/TextRules.h"
#include "launch/ProcessFacts.h"

#include <algorithm>

bool IsFailureToTell(const InstallerRun& run)
{
    // A refused run has both flags false, so it counts as a failure to tell, as does a failed
    // process creation that did not go on to the shell.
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
    // An upgrade that has removed the old file and not yet put the new one in place has an empty
    // path here: it counts as not stored, although the facts differ.
    if (now.path.empty()) {
        return false;
    }
    if (before.path.empty()) {
        return true;
    }
    // Any difference counts, not just a later time: a replacement file may carry an older
    // last-write time.
    return now.stored != before.stored || now.lastWrite != before.lastWrite || now.size != before.size;
}

StoredByInstallation StoredByInstallationNow(const StoredApplication& before, const StoredApplication& now)
{
    if (!IsStoredByInstallation(before, now)) {
        return StoredByInstallation();
    }
    return {now.path, now.stored != before.stored ? now.keyWritten : now.lastWrite};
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
        // The folder above has no separator at its end, so one given as "C:\Windows\" is trimmed,
        // on the loop's own copy, before the two are compared.
        while (!shared.empty() && IsPathSeparator(shared.back())) {
            shared.pop_back();
        }
        if (IsSameFileName(shared, folder)) {
            return false;
        }
    }
    // For "C:\Cam\app.exe" folderLength is 7. "C:\Cam\sub\x.exe" matches in its first 6 characters
    // and has a separator at index 6, so it counts; "C:\Camera\x.exe" matches in the same 6 but
    // has an "e" there, so it does not.
    const std::size_t folderLength = lastSeparator + 1;
    return image.size() > folderLength &&
           IsSameFileName(image.substr(0, folderLength - 1), applicationPath.substr(0, folderLength - 1)) &&
           IsPathSeparator(image[folderLength - 1]);
}

DWORD HoldingProcesses(const InstallationFacts& facts)
{
    DWORD holding = facts.unlistedProcesses;
    for (const InstallationProcess& process : facts.processes) {
        // With an empty applicationPath, or an image that could not be read, nothing is exempt and
        // the running process holds the wait.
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
        // Both fields must match, or a new thread with a reused id would be measured against the
        // ended one. A thread that goes from 500 to 700 adds 200 and a new one with 300 adds 300,
        // 500 in all.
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

WorkDone WorkBetween(const WorkSample& before, const WorkSample& after)
{
    // The job's total and the bytes fall only when a process leaves, which counts already.
    return {ProcessorTimeUsed(before.threads, after.threads) +
                (after.jobProcessorTime > before.jobProcessorTime ? after.jobProcessorTime - before.jobProcessorTime
                                                                  : 0),
            after.transferred > before.transferred ? after.transferred - before.transferred : 0};
}

bool IsInstallerServiceBusy(bool opened, DWORD openError)
{
    return opened || openError == ERROR_ACCESS_DENIED;
}

IdleState IdleStateOf(const InstallationFacts& facts)
{
    if (!facts.firstProcessEnded) {
        return IdleState::None;
    }
    // The application's own window (an installer may start it) is no part of the installation,
    // nor is a page that a process started after the store opened for the owner to read.
    const bool windowShown = std::any_of(facts.processes.begin(), facts.processes.end(),
                                         [&facts](const InstallationProcess& process) {
                                             return process.running && process.visibleWindow &&
                                                    (facts.storedAt == 0 || process.created == 0 ||
                                                     process.created <= facts.storedAt) &&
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
    // Comes before the idle bounds, so an installation that nothing holds is over at once,
    // whatever idleMs says.
    if (HoldingProcesses(facts) == 0) {
        return InstallationState::Over;
    }
    switch (IdleStateOf(facts)) {
    case IdleState::Stored:
        return facts.idleMs >= bounds.leftRunningIdleMs ? InstallationState::LeftRunning : InstallationState::Running;
    case IdleState::NotStored:
        return facts.idleMs >= bounds.failedIdleMs ? InstallationState::GivenUp : InstallationState::Running;
    // No bound applies in this state, so even a very large idleMs keeps the wait going.
    case IdleState::None:
        break;
    }
    return InstallationState::Running;
}

namespace {

// A third of one processor over the work window, and 128 KiB a second.
bool IsWorkOver(const WaitMemory& memory, DWORD windowMs)
{
    ULONGLONG processorTime = 0;
    ULONGLONG transferred = 0;
    for (unsigned i = 0; i < memory.recentCount; ++i) {
        processorTime += memory.recent[i].work.processorTime;
        transferred += memory.recent[i].work.transferred;
    }
    return processorTime * 3 > static_cast<ULONGLONG>(windowMs) * 10000 ||
           transferred * 1000 > static_cast<ULONGLONG>(windowMs) * 128 * 1024;
}

// Drops the oldest step of the window.
void DropOldest(WaitMemory& memory)
{
    std::copy(memory.recent + 1, memory.recent + memory.recentCount, memory.recent);
    --memory.recentCount;
}

std::wstring ProgramsLeft(const InstallationFacts& facts)
{
    std::wstring programs;
    for (const InstallationProcess& process : facts.processes) {
        if (process.running && !IsApplicationProgram(process.image, facts.applicationPath, facts.sharedFolders)) {
            programs += (programs.empty() ? L"" : L", ") + (process.image.empty() ? L"?" : process.image);
        }
    }
    return programs;
}

} // namespace

InstallationState JudgeLook(WaitMemory& memory, const InstallationLook& look, const InstallationBounds& bounds)
{
    InstallationFacts facts = look.facts;
    if (facts.applicationPath.empty()) {
        memory.storedAt = 0;
        memory.lastUnstoredAt = look.now;
    } else if (memory.storedAt == 0) {
        // Between the last look that found nothing and this one, and never before the installer.
        const ULONGLONG earliest = std::max(memory.lastUnstoredAt, facts.installerStarted);
        memory.storedAt = std::min(std::max(look.storeWritten, earliest), std::max(look.now, earliest));
    }
    facts.storedAt = memory.storedAt;
    if (!memory.ceilingRunning && facts.firstProcessEnded && !facts.applicationPath.empty()) {
        memory.ceilingRunning = true;
        memory.ceilingFrom = look.atMs;
    }

    const IdleState state = IdleStateOf(facts);
    const DWORD holding = HoldingProcesses(facts);
    if (state != memory.state || state == IdleState::None) {
        memory.recentCount = 0;
        memory.idleSince = look.atMs;
    } else {
        if (memory.recentCount == WaitMemory::RECENT_LOOKS) {
            DropOldest(memory);
        }
        memory.recent[memory.recentCount++] = {look.atMs, look.work};
        while (look.atMs - memory.recent[0].atMs >= bounds.workWindowMs) {
            DropOldest(memory);
        }
        if (holding != memory.holding || look.installerServiceBusy || IsWorkOver(memory, bounds.workWindowMs)) {
            memory.idleSince = look.atMs;
        }
    }
    memory.state = state;
    memory.holding = holding;
    facts.idleMs = look.atMs - memory.idleSince;
    if (holding != 0 && memory.ceilingRunning && look.atMs - memory.ceilingFrom >= bounds.ceilingMs) {
        return InstallationState::Ceiling;
    }
    return JudgeInstallation(facts, bounds);
}

std::wstring GivenUpLine(const InstallationFacts& facts, DWORD idleMs)
{
    return L"start.exe: the installer ended without storing the application; what it left running did nothing for " +
           DecimalText(idleMs / 1000) + L" s: " + ProgramsLeft(facts) + L"\n";
}

std::wstring CeilingLine(const InstallationFacts& facts, DWORD ceilingMs)
{
    return L"start.exe: the wait for the installation ends at its ceiling, " + DecimalText(ceilingMs / 60000) +
           L" minutes after the application was stored and the installer ended; still running: " +
           ProgramsLeft(facts) + L"\n";
}

std::vector<ProcessEntry> ChildrenOf(const std::vector<ProcessEntry>& snapshot, const std::vector<DWORD>& known)
{
    const auto isKnown = [&known](DWORD id) { return std::find(known.begin(), known.end(), id) != known.end(); };
    std::vector<ProcessEntry> children;
    for (const ProcessEntry& entry : snapshot) {
        // Finds one generation per call: grandchildren turn up once the caller has added these ids
        // to known and calls again.
        if (entry.id != entry.parentId && isKnown(entry.parentId) && !isKnown(entry.id)) {
            children.push_back(entry);
        }
    }
    return children;
}

bool IsChildByTime(ULONGLONG childCreated, ULONGLONG parentCreated, ULONGLONG parentExited, ULONGLONG snapshotTime)
{
    // A creation time of 0 never passes. With a parent that lived from 100 to 200 and a snapshot
    // time of 300, a child created at 150 passes and one at 250 does not; equal times pass.
    return childCreated != 0 && childCreated >= parentCreated && childCreated <= snapshotTime &&
           (parentExited == 0 || childCreated <= parentExited);
}
