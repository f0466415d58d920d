#include "launch/LaunchLines.h"

#include "common/TextRules.h"

std::wstring InstallerCommandLine(const std::wstring& path, const std::wstring& parameters)
{
    return L"start.exe: the installer's command: \"" + path + L"\"" + (parameters.empty() ? L"" : L" " + parameters) +
           L"\n";
}

std::wstring InstallerWayLine(bool throughShell, DWORD refusal)
{
    if (refusal != 0) {
        return L"start.exe: process creation refused the installer, error " + DecimalText(refusal) +
               L": the shell starts it in its own folder\n";
    }
    return throughShell ? L"start.exe: the installer is started through the shell\n"
                        : L"start.exe: the installer is started by process creation, in its own folder\n";
}

std::wstring JobLine()
{
    return L"start.exe: the installer and the processes it starts are followed to their end\n";
}

std::wstring WaitEndLine(const LaunchReport& report, bool adopted, DWORD elapsedMs)
{
    std::wstring line = L"start.exe: the wait for the installation ended after " + DecimalText(elapsedMs) + L" ms: ";
    if (!adopted) {
        line += L"the installer's own process ended";
    } else if (!report.wholeTreeWatched && !report.ceilingReached) {
        line += L"not every process of the installation could be followed, the installer's own process ended";
    } else if (report.leftRunning != 0) {
        line += std::wstring(report.ceilingReached ? L"at its ceiling, " : L"") + L"the installer ended, and " +
                DecimalText(report.leftRunning) + L" of its processes still run";
    } else {
        line += L"every process of the installation ended";
    }
    return line + L"\n";
}
