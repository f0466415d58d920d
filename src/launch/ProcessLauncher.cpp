#include "launch/ProcessLauncher.h"

#include "common/UniqueHandle.h"
#include "launch/FilePath.h"
#include "launch/PathText.h"

#include <shellapi.h>

#include <vector>

decltype(&::CreateProcessW) CreateProcessForLaunch = ::CreateProcessW;

ProcessLauncher::ProcessLauncher(const wchar_t* path, const wchar_t* parameters)
    : programPath(TextOrEmpty(path)), parameters(TextOrEmpty(parameters))
{
}

bool ProcessLauncher::LaunchWithShell()
{
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    // No SEE_MASK_FLAG_NO_UI: the shell may tell the user why a start failed.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = L"open";
    info.lpFile = programPath.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = hidden ? SW_HIDE : SW_SHOWNORMAL;

    const bool started = ShellExecuteExW(&info) != FALSE;
    UniqueKernelHandle process(started ? info.hProcess : nullptr);
    if (process && wait) {
        WaitForSingleObject(process.get(), INFINITE);
    }
    return started;
}

bool ProcessLauncher::LaunchWithCreateProcess()
{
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

    PROCESS_INFORMATION created = {};
    if (!CreateProcessForLaunch(programPath.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                                CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS, nullptr, folder.c_str(), &startup,
                                &created)) {
        return false;
    }
    UniqueKernelHandle process(created.hProcess);
    UniqueKernelHandle thread(created.hThread);
    if (wait) {
        WaitForSingleObject(process.get(), INFINITE);
    }
    return true;
}
