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

bool IsInstallationOver(const std::vector<InstallationProcess>& processes, const std::wstring& applicationPath)
{
    return std::all_of(processes.begin(), processes.end(), [&applicationPath](const InstallationProcess& process) {
        return !process.running ||
               (!applicationPath.empty() && EqualsIgnoringAsciiCase(process.image, applicationPath));
    });
}
