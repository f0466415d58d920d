// Runs an installer as the launcher does (hidden, through the shell, waited for with the
// installation's job and the launcher's own bounds) and writes every look of the wait as one
// timeline of tests/unit/InstallationTimelines.h, with how the wait judged it at its end.
// Usage: record_wait NAME INSTALLER [PARAMETERS]
#include "../unit/InstallationStateName.h"
#include "launch/InstallationJob.h"
#include "launch/InstallerCommand.h"
#include "launch/InstallerRun.h"
#include "launch/ProcessLauncher.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const InstallationBounds BOUNDS = {InstallationJob::LEFT_RUNNING_IDLE_MS, InstallationJob::FAILED_IDLE_MS};
WaitMemory memory;
InstallationState verdict = InstallationState::Running;
std::wstring looks;

std::wstring Wide(const char* ascii)
{
    return std::wstring(ascii, ascii + std::strlen(ascii));
}

std::wstring Number(ULONGLONG value)
{
    return std::to_wstring(value);
}

// Backslashes doubled, as in a C++ string.
std::wstring Escaped(const std::wstring& text)
{
    std::wstring escaped;
    for (wchar_t c : text) {
        escaped += c == L'\\' ? std::wstring(L"\\\\") : std::wstring(1, c);
    }
    return escaped;
}

void Record(const InstallationLook& look)
{
    const InstallationFacts& facts = look.facts;
    std::wstring line = L"at=" + Number(look.atMs) + L";now=" + Number(look.now) +
                        L";first=" + Number(facts.firstProcessEnded) + L";started=" + Number(facts.installerStarted) +
                        L";written=" + Number(look.storeWritten) + L";busy=" + Number(look.installerServiceBusy) +
                        L";cpu=" + Number(look.work.processorTime) + L";bytes=" + Number(look.work.transferred) +
                        L";unlisted=" + Number(facts.unlistedProcesses) + L";app=" + facts.applicationPath;
    for (const std::wstring& folder : facts.sharedFolders) {
        line += L";shared=" + folder;
    }
    for (const InstallationProcess& process : facts.processes) {
        line += L";p=" + process.image + L"," + Number(process.visibleWindow) + L"," + Number(process.created);
    }
    looks += L"        L\"" + Escaped(line) + L"\\n\"\n";
    verdict = JudgeLook(memory, look, BOUNDS);
}

volatile bool splashShown = false;

DWORD WINAPI ShowSplash(LPVOID)
{
    const HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"record_wait", WS_POPUP | WS_VISIBLE, 0, 0, 8, 8,
                                        nullptr, nullptr, nullptr, nullptr);
    splashShown = true;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    DestroyWindow(window);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        std::fwprintf(stderr, L"usage: record_wait NAME INSTALLER [PARAMETERS]\n");
        return 2;
    }
    // The launcher's splash shows before its installer starts, its messages dispatched by another
    // thread than the wait's: so here. Wine starts its desktop's process at a program's first
    // window, which would be taken for the installer's.
    DWORD splashThread = 0;
    const HANDLE splash = CreateThread(nullptr, 0, ShowSplash, nullptr, 0, &splashThread);
    while (splash != nullptr && !splashShown) {
        Sleep(10);
    }
    InstallationLookSeen = Record;
    const StoredApplication before = LookAtStoredApplication();
    InstallationJob job([before] { return StoredByInstallationNow(before, LookAtStoredApplication()); }, BOUNDS);
    ProcessLauncher launcher(argv[2], argc > 3 ? argv[3] : L"");
    launcher.SetHidden(true);
    launcher.SetWait(true);
    launcher.SetJob(&job);
    if (!launcher.LaunchWithShell()) {
        std::fwprintf(stderr, L"record_wait: %ls did not start, error %lu\n", argv[2], launcher.GetReport().error);
        return 1;
    }
    if (splash != nullptr) {
        PostThreadMessageW(splashThread, WM_QUIT, 0, 0);
        WaitForSingleObject(splash, 10000);
        CloseHandle(splash);
    }
    const std::wstring entry = L"    {\"" + std::wstring(argv[1]) + L"\", \"" + Wide(InstallationStateName(verdict)) +
                               L"\",\n" + looks + L"    },\n";
    std::fputws(entry.c_str(), stdout);
    return 0;
}
