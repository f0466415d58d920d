#include "launch/InstallerRun.h"

#include "common/TextRules.h"

#include <algorithm>

namespace {

// Written out by hand: the runtime's formatting would add imports to the launcher.
std::wstring Decimal(DWORD value)
{
    std::wstring digits;
    do {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + value % 10));
        value /= 10;
    } while (value != 0);
    return digits;
}

} // namespace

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

std::wstring InstallerDebugLine(const InstallerRun& run)
{
    const std::wstring prefix = L"start.exe: the installer ";
    if (!run.started) {
        return prefix + L"did not start, error " + Decimal(run.report.error) + L"\n";
    }
    if (run.report.exitCodeKnown) {
        return prefix + L"ended with exit code " + Decimal(run.report.exitCode) + L"\n";
    }
    if (!run.report.processSeen) {
        return prefix + L"was started without a process to wait for\n";
    }
    return prefix + L"was started; its exit code is not known\n";
}

std::wstring LeftRunningDebugLine(DWORD count)
{
    return L"start.exe: stopped waiting for " + Decimal(count) +
           (count == 1 ? L" process" : L" processes") + L" that the installation left running\n";
}

bool IsApplicationProgram(const std::wstring& image, const std::wstring& applicationPath)
{
    if (applicationPath.empty() || image.empty()) {
        return false;
    }
    if (EqualsIgnoringAsciiCase(image, applicationPath)) {
        return true;
    }
    const std::size_t lastSeparator = applicationPath.find_last_of(L"\\/");
    // "C:\app.exe" and "app.exe" have no folder of their own.
    if (lastSeparator == std::wstring::npos || lastSeparator <= 2) {
        return false;
    }
    const std::size_t folderLength = lastSeparator + 1;
    return image.size() > folderLength &&
           EqualsIgnoringAsciiCase(image.substr(0, folderLength - 1), applicationPath.substr(0, folderLength - 1)) &&
           IsPathSeparator(image[folderLength - 1]);
}

bool IsApplicationRunning(const std::vector<InstallationProcess>& processes, const std::wstring& applicationPath)
{
    return !applicationPath.empty() &&
           std::any_of(processes.begin(), processes.end(), [&applicationPath](const InstallationProcess& process) {
               return process.running && EqualsIgnoringAsciiCase(process.image, applicationPath);
           });
}

DWORD HoldingProcesses(const InstallationFacts& facts)
{
    if (facts.activeProcesses == 0) {
        return 0;
    }
    const DWORD listed = static_cast<DWORD>(facts.processes.size());
    DWORD holding = facts.activeProcesses > listed ? facts.activeProcesses - listed : 0;
    for (const InstallationProcess& process : facts.processes) {
        if (process.running && !IsApplicationProgram(process.image, facts.applicationPath)) {
            ++holding;
        }
    }
    return holding;
}

InstallationState JudgeInstallation(const InstallationFacts& facts, DWORD leftRunningWaitMs)
{
    if (HoldingProcesses(facts) == 0) {
        return InstallationState::Over;
    }
    const bool settled = facts.firstProcessEnded && !facts.applicationPath.empty();
    return settled && facts.settledMs >= leftRunningWaitMs ? InstallationState::LeftRunning
                                                           : InstallationState::Running;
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
