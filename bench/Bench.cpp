// Measures the launcher against the plainest way of doing the same work:
//   bench paint                 one PaintSplash against one plain BitBlt of the client area
//   bench start START MINIMAL   start.exe on the installed path against MINIMAL, which only
//                               calls ShellExecuteExW on the same application; both timed from
//                               process creation to the application's start (its record)
//   bench memory START MINIMAL  peak working set of start.exe while the splash runs, and of MINIMAL
// Ratios and differences are printed; nothing is asserted.
#include "common/ModuleInstance.h"
#include "splash/SplashWindow.h"

#include <psapi.h>

#include <cstdio>
#include <string>

namespace {

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER Now()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now;
}

int BenchPaint()
{
    ModuleInstance = GetModuleHandleW(nullptr);
    SplashWindow splash;
    HWND window = splash.CreateSplash();
    if (window == nullptr) {
        std::printf("no window\n");
        return 1;
    }
    ShowWindow(window, SW_SHOWNOACTIVATE);
    HDC dc = GetDC(window);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 546, 362);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const int rounds = 500;
    LARGE_INTEGER start = Now();
    for (int i = 0; i < rounds; ++i) {
        splash.PaintSplash(dc);
    }
    GdiFlush();
    const double paint = Seconds(start, Now()) / rounds;
    start = Now();
    for (int i = 0; i < rounds; ++i) {
        BitBlt(dc, 0, 0, 546, 362, memory, 0, 0, SRCCOPY);
    }
    GdiFlush();
    const double blit = Seconds(start, Now()) / rounds;
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, dc);
    DestroyWindow(window);
    std::printf("paint: PaintSplash %.3f ms, plain BitBlt %.3f ms, ratio %.2f (target <= 2.5)\n", paint * 1e3,
                blit * 1e3, paint / blit);
    return 0;
}

// Starts a program and returns its process handle; the caller closes it.
HANDLE Start(const std::wstring& program)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION created = {};
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &created)) {
        return nullptr;
    }
    CloseHandle(created.hThread);
    return created.hProcess;
}

// Time from the start of the program to the application's first record in its log.
double TimeToApplication(const std::wstring& program, const std::wstring& appLog)
{
    DeleteFileW(appLog.c_str());
    const LARGE_INTEGER start = Now();
    HANDLE process = Start(program);
    while (GetFileAttributesW(appLog.c_str()) == INVALID_FILE_ATTRIBUTES) {
        Sleep(1);
    }
    const double elapsed = Seconds(start, Now());
    if (process != nullptr) {
        WaitForSingleObject(process, 30000);
        CloseHandle(process);
    }
    return elapsed;
}

int BenchStart(const std::wstring& launcher, const std::wstring& minimal, const std::wstring& appLog)
{
    double launcherTotal = 0;
    double minimalTotal = 0;
    const int rounds = 5;
    for (int i = 0; i < rounds; ++i) {
        launcherTotal += TimeToApplication(launcher, appLog);
        minimalTotal += TimeToApplication(minimal, appLog);
    }
    std::printf("start: launcher %.0f ms, minimal %.0f ms, ratio %.2f (target <= 1.2)\n", launcherTotal / rounds * 1e3,
                minimalTotal / rounds * 1e3, launcherTotal / minimalTotal);
    return 0;
}

SIZE_T PeakWorkingSet(const std::wstring& program, DWORD runMs)
{
    HANDLE process = Start(program);
    if (process == nullptr) {
        return 0;
    }
    WaitForSingleObject(process, runMs);
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(process, &counters, sizeof(counters));
    TerminateProcess(process, 0);
    CloseHandle(process);
    return counters.PeakWorkingSetSize;
}

int BenchMemory(const std::wstring& launcher, const std::wstring& minimal)
{
    const SIZE_T launcherPeak = PeakWorkingSet(launcher, 3000);
    const SIZE_T minimalPeak = PeakWorkingSet(minimal, 3000);
    std::printf("memory: launcher peak %.2f MiB, minimal peak %.2f MiB, difference %.2f MiB (target <= 4)\n",
                launcherPeak / 1048576.0, minimalPeak / 1048576.0,
                (static_cast<double>(launcherPeak) - static_cast<double>(minimalPeak)) / 1048576.0);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"paint") {
        return BenchPaint();
    }
    if (command == L"start" && argc > 4) {
        return BenchStart(argv[2], argv[3], argv[4]);
    }
    if (command == L"memory" && argc > 3) {
        return BenchMemory(argv[2], argv[3]);
    }
    std::fprintf(stderr, "usage: bench paint | start START MINIMAL APPLOG | memory START MINIMAL\n");
    return 2;
}
