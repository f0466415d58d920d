#include "launch/ProcessLauncher.h"

#include "common/RunLine.h"
#include "common/UniqueHandle.h"
#include "launch/FilePath.h"
#include "launch/InstallationJob.h"
#include "launch/LaunchLines.h"
#include "launch/PathText.h"

#include <vector>

decltype(&::CreateProcessW) CreateProcessForLaunch = ::CreateProcessW;

namespace {

// The shell's function is bound at its first call (app/SystemDlls.cpp): it is called through
// its import slot, never taken by address.
BOOL WINAPI ShellExecuteThroughImport(SHELLEXECUTEINFOW* info)
{
    return ShellExecuteExW(info);
}

} // namespace

decltype(&::ShellExecuteExW) ShellExecuteForLaunch = ShellExecuteThroughImport;
DWORD ShellProcessJoinDelayMs = 0;

ProcessLauncher::ProcessLauncher(const wchar_t* path, const wchar_t* parameters)
    : programPath(TextOrEmpty(path)), parameters(TextOrEmpty(parameters))
{
}

void ProcessLauncher::RunShellInOwnFolder()
{
    shellFolder = FilePath(programPath.c_str()).GetFolder();
}

bool ProcessLauncher::LaunchWithShell()
{
    report = {};
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    // No SEE_MASK_FLAG_NO_UI: the shell may tell the user why a start failed.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = L"open";
    info.lpFile = programPath.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = shellFolder.empty() ? nullptr : shellFolder.c_str();
    info.nShow = hidden ? SW_HIDE : SW_SHOWNORMAL;

    const bool started = ShellExecuteForLaunch(&info) != FALSE;
    if (!started) {
        report.error = GetLastError();
        report.shellResult = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(info.hInstApp));
        return false;
    }
    UniqueKernelHandle process(info.hProcess);
    report.processSeen = static_cast<bool>(process);
    if (process && wait) {
        // The process runs already: the job takes what it has started so far along with it.
        if (job != nullptr && ShellProcessJoinDelayMs != 0) {
            Sleep(ShellProcessJoinDelayMs);
        }
        WaitForProcess(process.get(), job != nullptr && job->Adopt(process.get()));
    } else if (process && readyWaitMs != 0) {
        WaitForInputIdle(process.get(), readyWaitMs);
    }
    return true;
}

bool ProcessLauncher::LaunchWithCreateProcess()
{
    report = {};
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USEPOSITION | STARTF_USESTDHANDLES;
    startup.wShowWindow = hidden ? SW_HIDE : SW_SHOWNORMAL;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);

    const std::wstring folder = FilePath(programPath.c_str()).GetFolder();
    // CreateProcessW may write into the command line while it runs.
    const std::wstring quoted = QuotedCommandLine(programPath, parameters);
    std::vector<wchar_t> commandLine(quoted.begin(), quoted.end());
    commandLine.push_back(L'\0');

    // Into the job before it runs, so that every process it starts is in the job too.
    const bool intoJob = wait && job != nullptr;
    PROCESS_INFORMATION created = {};
    if (!CreateProcessForLaunch(programPath.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                                CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS | (intoJob ? CREATE_SUSPENDED : 0), nullptr,
                                folder.c_str(), &startup, &created)) {
        report.error = GetLastError();
        return false;
    }
    UniqueKernelHandle process(created.hProcess);
    UniqueKernelHandle thread(created.hThread);
    report.processSeen = true;
    const bool adopted = intoJob && job->Adopt(process.get());
    if (intoJob) {
        ResumeThread(thread.get());
    }
    if (wait) {
        WaitForProcess(process.get(), adopted);
    }
    return true;
}

void ProcessLauncher::WaitForProcess(HANDLE process, bool adopted)
{
    if (adopted) {
        WriteRunLine(JobLine());
    }
    const DWORD waitStart = GetTickCount();
    if (adopted) {
        const InstallationEnd end = job->WaitForEnd(process);
        report.wholeTreeWatched = end.watched;
        report.leftRunning = end.leftRunning;
        report.ceilingReached = end.ceilingReached;
    }
    // Once the whole installation is over, the first process has ended unless it is the
    // application or a program of its folder, which are not waited for. An installation that
    // was not wholly followed is waited for as far as its first process goes (which the
    // ceiling has seen end).
    if (!report.wholeTreeWatched && !report.ceilingReached) {
        WaitForSingleObject(process, INFINITE);
    }
    DWORD exitCode = STILL_ACTIVE;
    if (GetExitCodeProcess(process, &exitCode) && exitCode != STILL_ACTIVE) {
        report.exitCodeKnown = true;
        report.exitCode = exitCode;
    }
    WriteRunLine(WaitEndLine(report, adopted, GetTickCount() - waitStart));
}
