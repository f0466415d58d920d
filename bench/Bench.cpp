// Measures the launcher as a user would judge it, against the plainest program doing the same
// job and against a launcher made with NSIS, all lying on the camera drive DRIVE:
//   bench DRIVE APPLOG [NSIS_ABSENT_REASON]
// DRIVE holds start.exe, minimal.exe, launcher-nsis.exe, the step program start_steps.exe, the
// CPU-bound installer setup.exe and a default TolvaDevice.Inf; the installed application records
// its start in APPLOG. It prints the bytes that a start reads from the drive; then every figure
// comes from ROUNDS runs interleaved with its comparison and is printed as min, median and max
// in Markdown table rows, followed by the targets, each met or not (medians compared), how the
// first splash frame is seen, and start to application step by step. When launcher-nsis.exe
// is missing, its rows say so, with the reason given. With signed-start.exe and
// signed-setup.exe (signed with one key) on the drive, it also times the signature check that
// the installing launcher makes; `bench --signature LAUNCHER INSTALLER FIGURE_FILE` is one such
// check in a fresh process.
#include "common/ModuleInstance.h"
#include "common/SelectedObject.h"
#include "common/UniqueHandle.h"
#include "config/ConfigValues.h"
#include "config/InstalledApp.h"
#include "launch/FileSignature.h"
#include "launch/InstallerSignatureCheck.h"
#include "launch/WindowsVersion.h"
#include "launch/SignatureRule.h"
#include "splash/SplashGeometry.h"
#include "splash/SplashWindow.h"

#include "resource.h"

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int ROUNDS = 15;
const int PAINTS_PER_RUN = 100;
const double TICK_MS = ANIMATION_PERIOD_MS;
const wchar_t* const INSTALLED_APP = L"C:\\App\\app.exe";

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1e3 / static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER Now()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now;
}

// The figures of one quantity over all runs.
class Runs {
public:
    void Add(double value) { values.push_back(value); }
    bool Empty() const { return values.empty(); }
    double Min() const { return *std::min_element(values.begin(), values.end()); }
    double Max() const { return *std::max_element(values.begin(), values.end()); }
    double Median() const
    {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t middle = sorted.size() / 2;
        return sorted.size() % 2 != 0 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    }
    std::size_t Count() const { return values.size(); }

private:
    std::vector<double> values;
};

void PrintRow(const char* what, const Runs& runs, const char* unit, int decimals)
{
    if (runs.Empty()) {
        std::printf("| %s | not measured: the program did not run | | | |\n", what);
        return;
    }
    std::printf("| %s | %.*f %s | %.*f %s | %.*f %s | %u |\n", what, decimals, runs.Min(), unit, decimals,
                runs.Median(), unit, decimals, runs.Max(), unit, static_cast<unsigned>(runs.Count()));
}

void PrintNotMeasured(const char* what, const std::string& reason)
{
    std::printf("| %s | not measured: %s | | | |\n", what, reason.c_str());
}

// The targets' rows, printed as a table of their own after all figures.
std::vector<std::string> targets;

void AddTarget(const char* what, const char* value, const char* target, bool met)
{
    targets.push_back(std::string("| ") + what + " | " + value + " | " + target + " | " +
                      (met ? "met" : "**not met**") + " |");
}

void AddTargetNotMeasured(const char* what, const char* target, const std::string& reason)
{
    targets.push_back(std::string("| ") + what + " | not measured: " + reason + " | " + target + " | |");
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// --- the installed application's registry value, in this program's own view -------------

void SetInstalledApp(const wchar_t* path)
{
    HKEY created = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY, 0, nullptr, 0, KEY_WRITE, nullptr, &created, nullptr);
    UniqueRegKey key(created);
    RegSetValueExW(key.get(), APP_REGISTRY_VALUE, 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                   static_cast<DWORD>((wcslen(path) + 1) * sizeof(wchar_t)));
}

void RemoveInstalledApp()
{
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY);
}

// --- programs ---------------------------------------------------------------------------

UniqueKernelHandle Start(const std::wstring& program)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION created = {};
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &created)) {
        return UniqueKernelHandle();
    }
    CloseHandle(created.hThread);
    return UniqueKernelHandle(created.hProcess);
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Removes the application's record of an earlier run, waiting while that application still
// holds it open.
void ClearRecord(const std::wstring& appLog)
{
    for (int waited = 0; waited < 10000 && !DeleteFileW(appLog.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND;
         ++waited) {
        Sleep(1);
    }
}

// Waits at most half a minute for the application's record; returns the milliseconds from
// start, or a negative value when none came.
double AwaitRecord(const std::wstring& appLog, const LARGE_INTEGER& start)
{
    for (int waited = 0; waited < 30000; ++waited) {
        if (Exists(appLog)) {
            return Milliseconds(start, Now());
        }
        Sleep(1);
    }
    return -1;
}

// Time from creating the process to the application's record of its start; negative when
// the program did not start or no application appeared. STARTED, when given, receives the
// counter's reading just before the process was created.
double TimeToApplication(const std::wstring& program, const std::wstring& appLog, LARGE_INTEGER* started = nullptr)
{
    ClearRecord(appLog);
    const LARGE_INTEGER start = Now();
    if (started != nullptr) {
        *started = start;
    }
    UniqueKernelHandle process = Start(program);
    if (!process) {
        return -1;
    }
    const double elapsed = AwaitRecord(appLog, start);
    WaitForSingleObject(process.get(), 30000);
    return elapsed;
}

// Runs the program to its end and returns the largest peak working set read while it ran
// (in MiB; negative when it could not be read). A process that has ended cannot be asked,
// so it is asked every millisecond. The application it starts is waited for, so that it
// cannot record itself during the next run.
double PeakMemory(const std::wstring& program, const std::wstring& appLog)
{
    ClearRecord(appLog);
    const LARGE_INTEGER start = Now();
    UniqueKernelHandle process = Start(program);
    if (!process) {
        return -1;
    }
    SIZE_T peak = 0;
    for (int waited = 0; waited < 60000 && WaitForSingleObject(process.get(), 1) == WAIT_TIMEOUT; ++waited) {
        PROCESS_MEMORY_COUNTERS counters = {};
        counters.cb = sizeof(counters);
        if (GetProcessMemoryInfo(process.get(), &counters, sizeof(counters))) {
            peak = std::max(peak, counters.PeakWorkingSetSize);
        }
    }
    AwaitRecord(appLog, start);
    return peak > 0 ? static_cast<double>(peak) / 1048576.0 : -1;
}

// The installer records how long its work took, in milliseconds, in "<installer>.took".
double InstallerTook(const std::wstring& installer)
{
    const std::wstring record = installer + L".took";
    UniqueKernelHandle file(
        CreateFileW(record.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        file.release();
        return -1;
    }
    char text[64] = {};
    DWORD read = 0;
    ReadFile(file.get(), text, sizeof(text) - 1, &read, nullptr);
    return std::atof(text);
}

// Runs the program (a launcher on its installing path, or the installer itself) to its end,
// and returns how long the installer's work took. APPLOG names the record of the application
// that a launcher starts afterwards, to be waited for; empty for the installer alone.
double InstallerTime(const std::wstring& program, const std::wstring& installer, const std::wstring& appLog)
{
    RemoveInstalledApp();
    DeleteFileW((installer + L".took").c_str());
    if (!appLog.empty()) {
        ClearRecord(appLog);
    }
    const LARGE_INTEGER start = Now();
    UniqueKernelHandle process = Start(program);
    if (process) {
        WaitForSingleObject(process.get(), 60000);
    }
    if (!appLog.empty()) {
        AwaitRecord(appLog, start);
    }
    return InstallerTook(installer);
}

void AddIfMeasured(Runs& runs, double value)
{
    if (value >= 0) {
        runs.Add(value);
    }
}

// --- the first splash frame ----------------------------------------------------------------

// Sees a splash's first frame on the screen: the launcher's picture, pixel for pixel, where a
// window of the splash's size lies centred on the work area, and with the strip, beneath it the
// strip's colour in every column but where the block may be. Each look is one read of that
// rectangle from the screen (GetDC of the screen, BitBlt into a DIB), for both launchers alike.
// At another scale than 100 %, start.exe's picture is what the splash itself paints at that
// scale (its own scaling); the NSIS launcher's is the picture as it is (Wine does not stretch a
// program that is not aware of the scale).
class FrameWatch {
public:
    FrameWatch(bool withStrip, int dpi) : withStrip(withStrip)
    {
        UniqueBitmap background(LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_BACKGROUND)));
        UniqueBitmap block(LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_PROGRESS_BLOCK)));
        BITMAP picture = {};
        BITMAP blockSize = {};
        GetObjectW(background.get(), sizeof(picture), &picture);
        GetObjectW(block.get(), sizeof(blockSize), &blockSize);
        const bool scaled = withStrip && dpi != DESIGN_DPI;
        const SplashLayout layout =
            LayoutForDpi(picture.bmWidth, picture.bmHeight, blockSize.bmWidth, blockSize.bmHeight, scaled ? dpi : DESIGN_DPI);
        width = layout.width;
        pictureHeight = layout.pictureHeight;
        blockWidth = layout.blockWidth;
        height = withStrip ? layout.height : layout.pictureHeight;
        RECT workArea = {};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
        const WindowOrigin origin =
            CentreInArea(width, height, {workArea.left, workArea.top, workArea.right, workArea.bottom});
        place = {origin.x, origin.y};

        screen = GetDC(nullptr);
        reads.reset(CreateCompatibleDC(screen));
        readBitmap.reset(MakeDib(reads.get(), width, height, &read));
        // The picture as the screen shows it, through the same copy as the reads.
        UniqueMemoryDC source(CreateCompatibleDC(screen));
        UniqueBitmap painted(scaled ? CreateCompatibleBitmap(screen, width, height) : nullptr);
        SelectedObject selectedSource(source.get(), scaled ? painted.get() : background.get());
        if (scaled) {
            PaintSplashAt(dpi, source.get());
        }
        expected.reset(CreateCompatibleDC(screen));
        expectedBitmap.reset(MakeDib(expected.get(), width, pictureHeight, &picturePixels));
        SelectedObject selectedExpected(expected.get(), expectedBitmap.get());
        BitBlt(expected.get(), 0, 0, width, pictureHeight, source.get(), 0, 0, SRCCOPY);
        GdiFlush();
    }

    ~FrameWatch() { ReleaseDC(nullptr, screen); }

    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

    // One read of the screen: whether the frame is there.
    bool Seen()
    {
        const LARGE_INTEGER start = Now();
        {
            SelectedObject selected(reads.get(), readBitmap.get());
            BitBlt(reads.get(), 0, 0, width, height, screen, place.x, place.y, SRCCOPY);
            GdiFlush();
        }
        const bool seen = PictureShown() && (!withStrip || StripShown());
        readTime += Milliseconds(start, Now());
        ++readCount;
        return seen;
    }

    // The mean time of one read since the last call, in milliseconds.
    double TakeMeanRead()
    {
        const double mean = readCount > 0 ? readTime / readCount : -1;
        readTime = 0;
        readCount = 0;
        return mean;
    }

private:
    // One paint of a hidden splash of this process, given the scale as Windows gives it.
    static void PaintSplashAt(int dpi, HDC target)
    {
        ModuleInstance = GetModuleHandleW(nullptr);
        SplashWindow splash;
        const HWND window = splash.CreateSplash();
        if (window == nullptr) {
            return;
        }
        KillTimer(window, ANIMATION_TIMER_ID);
        RECT rect = {};
        GetWindowRect(window, &rect);
        const SplashLayout layout = LayoutForDpi(546, 350, 75, 12, dpi);
        rect.right = rect.left + layout.width;
        rect.bottom = rect.top + layout.height;
        SendMessageW(window, WM_DPICHANGED_MESSAGE, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&rect));
        splash.PaintSplash(target);
        DestroyWindow(window);
    }

    static HBITMAP MakeDib(HDC dc, int width, int height, DWORD** pixels)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        *pixels = static_cast<DWORD*>(bits);
        return bitmap;
    }

    bool PictureShown() const
    {
        return read != nullptr && picturePixels != nullptr &&
               std::equal(picturePixels, picturePixels + width * pictureHeight, read);
    }

    bool StripShown() const
    {
        // A DIB's pixel is 0x00RRGGBB, a COLORREF 0x00BBGGRR.
        const DWORD strip = GetRValue(STRIP_COLOR) << 16 | GetGValue(STRIP_COLOR) << 8 | GetBValue(STRIP_COLOR);
        const DWORD* row = read + (pictureHeight + height) / 2 * width;
        return std::count(row, row + width, strip) >= width - blockWidth;
    }

    bool withStrip;
    int width = 0;
    int height = 0;
    int pictureHeight = 0;
    int blockWidth = 0;
    POINT place = {};
    HDC screen = nullptr;
    UniqueMemoryDC reads;
    UniqueBitmap readBitmap;
    DWORD* read = nullptr;
    UniqueMemoryDC expected;
    UniqueBitmap expectedBitmap;
    DWORD* picturePixels = nullptr;
    double readTime = 0;
    int readCount = 0;
};

// Time from creating the process to the end of the first screen read that sees its splash
// frame, on the installing path; negative when none was seen. The run is then waited for to
// its end, the installer and the application included, so that the next one starts alone.
// READ receives the mean time of one screen read during the run.
double TimeToFirstFrame(const std::wstring& program, FrameWatch& watch, const std::wstring& appLog, double& read)
{
    RemoveInstalledApp();
    ClearRecord(appLog);
    for (int waited = 0; waited < 5000 && watch.Seen(); ++waited) {
        Sleep(1);
    }
    watch.TakeMeanRead();
    const LARGE_INTEGER start = Now();
    UniqueKernelHandle process = Start(program);
    if (!process) {
        return -1;
    }
    double seen = -1;
    while (seen < 0 && Milliseconds(start, Now()) < 60000) {
        if (watch.Seen()) {
            seen = Milliseconds(start, Now());
        } else if (WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) {
            break;
        }
    }
    read = watch.TakeMeanRead();
    WaitForSingleObject(process.get(), 120000);
    AwaitRecord(appLog, start);
    return seen;
}

// --- start to application, step by step ------------------------------------------------------

// start.exe's installed path from the runs of the step program (StartSteps.cpp), and where the
// gap between start.exe and the minimal program goes, round by round.
class StartSteps {
public:
    // Runs the step program once, as the launchers are run, and adds its steps. LAUNCHER and
    // MINIMAL: start to application of start.exe and of the minimal program in the same round
    // (negative when not measured).
    void Run(const std::wstring& program, const std::wstring& appLog, double launcher, double minimal)
    {
        const std::wstring record = program + L".steps";
        DeleteFileW(record.c_str());
        LARGE_INTEGER start = {};
        const double whole = TimeToApplication(program, appLog, &start);
        const std::vector<Reading> readings = ReadRecord(record);
        if (whole < 0 || readings.empty()) {
            return;
        }
        // Each step from the end of the one before, the first from the process's creation; the
        // last, which the step program cannot see, from the shell's return to the application's
        // record. Together they are the whole run.
        std::vector<Step> run;
        long long previous = start.QuadPart;
        for (const Reading& reading : readings) {
            run.push_back({reading.step, reading.minimalToo, CounterMilliseconds(previous, reading.counter)});
            previous = reading.counter;
        }
        run.push_back({"the shell's return to the application's record (the application starts)", true,
                       whole - CounterMilliseconds(start.QuadPart, previous)});
        if (!steps.empty() && !SameSteps(run)) {
            return;
        }

        double launcherOnly = 0;
        double alsoMinimal = 0;
        for (std::size_t i = 0; i < run.size(); ++i) {
            if (steps.size() == i) {
                steps.push_back({run[i].step, run[i].minimalToo, Runs()});
            }
            steps[i].runs.Add(run[i].took);
            (run[i].minimalToo ? alsoMinimal : launcherOnly) += run[i].took;
        }
        wholeRuns.Add(whole);
        if (launcher >= 0 && minimal >= 0) {
            // The gap in one round, in three parts that add up to it exactly.
            gap.Add(launcher - minimal);
            launcherOnlySteps.Add(launcherOnly);
            sharedStepsBeyondMinimal.Add(alsoMinimal - minimal);
            launcherBeyondStepProgram.Add(launcher - whole);
        }
    }

    void Print() const
    {
        std::printf("| Start to application, step by step: `start.exe`'s installed path in the step program "
                    "| min | median | max | runs |\n|---|---|---|---|---|\n");
        if (wholeRuns.Empty()) {
            PrintNotMeasured("the step program", "no run recorded its steps");
            return;
        }
        for (const StepRuns& step : steps) {
            PrintRow(((step.minimalToo ? "both: " : "`start.exe` only: ") + step.step).c_str(), step.runs, "ms", 1);
        }
        PrintRow("all steps: the step program's start to application", wholeRuns, "ms", 1);

        std::printf("\n| Where the gap between `start.exe` and the minimal program goes, round by round (the "
                    "three parts add up to the gap in each round; their medians need not) "
                    "| min | median | max | runs |\n|---|---|---|---|---|\n");
        PrintRow("the gap: `start.exe` - the minimal program", gap, "ms", 1);
        PrintRow("the steps of `start.exe` only, together", launcherOnlySteps, "ms", 1);
        PrintRow("the steps of both, together, in the step program - the minimal program's whole run",
                 sharedStepsBeyondMinimal, "ms", 1);
        PrintRow("`start.exe` - the step program (its clock readings, its build)", launcherBeyondStepProgram, "ms",
                 1);
    }

private:
    struct Reading {
        std::string step;
        long long counter;
        bool minimalToo;
    };
    struct Step {
        std::string step;
        bool minimalToo;
        double took;
    };
    struct StepRuns {
        std::string step;
        bool minimalToo;
        Runs runs;
    };

    static long long Frequency()
    {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return frequency.QuadPart;
    }

    static double CounterMilliseconds(long long from, long long to)
    {
        return static_cast<double>(to - from) * 1e3 / static_cast<double>(Frequency());
    }

    // The step program's record: "step<TAB>counter<TAB>0 or 1" a line; empty when missing or
    // malformed.
    static std::vector<Reading> ReadRecord(const std::wstring& path)
    {
        UniqueKernelHandle file(
            CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        if (file.get() == INVALID_HANDLE_VALUE) {
            file.release();
            return {};
        }
        std::string text(8192, '\0');
        DWORD read = 0;
        ReadFile(file.get(), &text[0], static_cast<DWORD>(text.size()), &read, nullptr);
        text.resize(read);

        std::vector<Reading> readings;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? text.size() : end + 1;
            const std::size_t tab = line.find('\t');
            const std::size_t secondTab = line.rfind('\t');
            if (tab == std::string::npos || secondTab == tab) {
                return {};
            }
            readings.push_back({line.substr(0, tab), std::atoll(line.c_str() + tab + 1),
                                line.compare(secondTab + 1, std::string::npos, "1") == 0});
        }
        return readings;
    }

    // The same steps, in the same order, as in the runs before.
    bool SameSteps(const std::vector<Step>& run) const
    {
        if (run.size() != steps.size()) {
            return false;
        }
        for (std::size_t i = 0; i < run.size(); ++i) {
            if (run[i].step != steps[i].step) {
                return false;
            }
        }
        return true;
    }

    std::vector<StepRuns> steps;
    Runs wholeRuns;
    Runs gap;
    Runs launcherOnlySteps;
    Runs sharedStepsBeyondMinimal;
    Runs launcherBeyondStepProgram;
};

// --- one paint ------------------------------------------------------------------------------

// One paint at the scale: the splash made at 100 % and, at another scale, given it as Windows
// does when it moves to a monitor of that scale (WM_DPICHANGED), so that this process need not
// run at that scale itself.
void BenchPaintAt(int dpi)
{
    ModuleInstance = GetModuleHandleW(nullptr);
    SplashWindow splash;
    const HWND window = splash.CreateSplash();
    const std::string scale = std::to_string(dpi * 100 / DESIGN_DPI) + " %";
    if (window == nullptr) {
        PrintNotMeasured(("one paint at " + scale).c_str(), "the splash window could not be made");
        return;
    }
    // Painted here on demand only, not by the window's own timer.
    KillTimer(window, ANIMATION_TIMER_ID);
    if (dpi != DESIGN_DPI) {
        const SplashLayout layout = LayoutForDpi(546, 350, 75, 12, dpi);
        RECT rect = {0, 0, layout.width, layout.height};
        SendMessageW(window, WM_DPICHANGED_MESSAGE, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&rect));
    }
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    RECT client = {};
    GetClientRect(window, &client);
    const HDC target = GetDC(window);
    UniqueMemoryDC plain(CreateCompatibleDC(target));
    UniqueBitmap plainBitmap(CreateCompatibleBitmap(target, client.right, client.bottom));
    SelectedObject selectedPlain(plain.get(), plainBitmap.get());

    Runs paint;
    Runs blit;
    Runs repaint;
    for (int round = 0; round < ROUNDS; ++round) {
        LARGE_INTEGER start = Now();
        for (int i = 0; i < PAINTS_PER_RUN; ++i) {
            splash.PaintSplash(target);
        }
        GdiFlush();
        paint.Add(Milliseconds(start, Now()) / PAINTS_PER_RUN);

        start = Now();
        for (int i = 0; i < PAINTS_PER_RUN; ++i) {
            BitBlt(target, 0, 0, client.right, client.bottom, plain.get(), 0, 0, SRCCOPY);
        }
        GdiFlush();
        blit.Add(Milliseconds(start, Now()) / PAINTS_PER_RUN);

        // What one timer tick sets off: the whole client area invalidated with erasing,
        // then painted through the window's messages.
        start = Now();
        for (int i = 0; i < PAINTS_PER_RUN; ++i) {
            InvalidateRect(window, nullptr, TRUE);
            UpdateWindow(window);
        }
        GdiFlush();
        repaint.Add(Milliseconds(start, Now()) / PAINTS_PER_RUN);
    }
    ReleaseDC(window, target);
    DestroyWindow(window);

    const std::string at = dpi == DESIGN_DPI ? std::string() : " at " + scale;
    PrintRow(("one paint: `PaintSplash`" + at).c_str(), paint, "ms", 3);
    PrintRow(("one paint: plain client `BitBlt`" + at).c_str(), blit, "ms", 3);
    PrintRow(("one tick's repaint through the window's messages" + at).c_str(), repaint, "ms", 3);

    char value[64];
    std::snprintf(value, sizeof(value), "%.1f %% (ratio to the plain blit %.1f)",
                  paint.Median() / TICK_MS * 100, paint.Median() / blit.Median());
    AddTarget(("one paint's share of the 10 ms tick" + at).c_str(), value, "at most 5 %",
              paint.Median() <= TICK_MS * 0.05);
}

void BenchPaint(int dpi)
{
    BenchPaintAt(dpi);
    if (dpi == DESIGN_DPI) {
        BenchPaintAt(DESIGN_DPI * 3 / 2);
    }
}

// The screen's scale, as a program sees it that declares itself aware of it (as start.exe
// does in its manifest; SetProcessDPIAware came with Vista).
int ScreenDpi()
{
    using SetProcessDpiAwareProc = BOOL(WINAPI*)();
    const auto setAware = reinterpret_cast<SetProcessDpiAwareProc>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDPIAware")));
    if (setAware != nullptr) {
        setAware();
    }
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : DESIGN_DPI;
}

// --- start, memory, installer ------------------------------------------------------------

void BenchRuns(const std::wstring& drive, const std::wstring& appLog, const std::string& nsisAbsent,
               StartSteps& startSteps, int dpi)
{
    const std::wstring launcher = drive + L"start.exe";
    const std::wstring minimal = drive + L"minimal.exe";
    const std::wstring stepProgram = drive + L"start_steps.exe";
    const std::wstring nsis = drive + L"launcher-nsis.exe";
    const std::wstring installer = drive + L"setup.exe";
    const bool withNsis = nsisAbsent.empty() && Exists(nsis);
    const std::string nsisReason = nsisAbsent.empty() ? Narrow(nsis) + " is missing" : nsisAbsent;

    Runs startLauncher, startMinimal, startNsis;
    Runs memoryLauncher, memoryMinimal, memoryNsis;
    Runs installerAlone, installerWithSplash;
    Runs frameLauncher, frameNsis, frameRead;
    // The NSIS launcher's plugin shows the picture alone, in a window of its size.
    FrameWatch launcherFrame(true, dpi);
    FrameWatch nsisFrame(false, dpi);
    for (int round = 0; round < ROUNDS; ++round) {
        SetInstalledApp(INSTALLED_APP);
        const double launcherTook = TimeToApplication(launcher, appLog);
        const double minimalTook = TimeToApplication(minimal, appLog);
        AddIfMeasured(startLauncher, launcherTook);
        AddIfMeasured(startMinimal, minimalTook);
        startSteps.Run(stepProgram, appLog, launcherTook, minimalTook);
        if (withNsis) {
            AddIfMeasured(startNsis, TimeToApplication(nsis, appLog));
        }

        AddIfMeasured(installerAlone, InstallerTime(installer, installer, std::wstring()));
        AddIfMeasured(installerWithSplash, InstallerTime(launcher, installer, appLog));

        // The launchers on their installing path (the splash shown while the installer
        // works); the minimal program has only the installed path.
        RemoveInstalledApp();
        AddIfMeasured(memoryLauncher, PeakMemory(launcher, appLog));
        if (withNsis) {
            RemoveInstalledApp();
            AddIfMeasured(memoryNsis, PeakMemory(nsis, appLog));
        }
        SetInstalledApp(INSTALLED_APP);
        AddIfMeasured(memoryMinimal, PeakMemory(minimal, appLog));

        double read = -1;
        // A frame not seen in the first round is not waited for again.
        if (round == 0 || !frameLauncher.Empty()) {
            AddIfMeasured(frameLauncher, TimeToFirstFrame(launcher, launcherFrame, appLog, read));
            AddIfMeasured(frameRead, read);
        }
        if (withNsis) {
            AddIfMeasured(frameNsis, TimeToFirstFrame(nsis, nsisFrame, appLog, read));
            AddIfMeasured(frameRead, read);
        }
    }
    RemoveInstalledApp();

    PrintRow("start to application: `start.exe`", startLauncher, "ms", 1);
    PrintRow("start to application: minimal `ShellExecuteExW` program", startMinimal, "ms", 1);
    if (withNsis) {
        PrintRow("start to application: NSIS launcher", startNsis, "ms", 1);
    } else {
        PrintNotMeasured("start to application: NSIS launcher", nsisReason);
    }
    PrintRow("peak memory: `start.exe`, installing with the splash shown", memoryLauncher, "MiB", 2);
    PrintRow("peak memory: minimal program (installed path, its only one)", memoryMinimal, "MiB", 2);
    if (withNsis) {
        PrintRow("peak memory: NSIS launcher, installing", memoryNsis, "MiB", 2);
    } else {
        PrintNotMeasured("peak memory: NSIS launcher", nsisReason);
    }
    PrintRow("CPU-bound installer alone", installerAlone, "ms", 1);
    PrintRow("CPU-bound installer with the splash animating", installerWithSplash, "ms", 1);
    PrintRow("first splash frame: `start.exe`, picture and strip", frameLauncher, "ms", 1);
    if (withNsis) {
        PrintRow("first splash frame: NSIS launcher, picture (AdvSplash)", frameNsis, "ms", 1);
    } else {
        PrintNotMeasured("first splash frame: NSIS launcher", nsisReason);
    }
    PrintRow("one screen read of the splash's place (a run's mean)", frameRead, "ms", 2);

    char value[96];
    const bool started = !startLauncher.Empty() && !startMinimal.Empty();
    if (withNsis && started && !startNsis.Empty()) {
        std::snprintf(value, sizeof(value), "%.2f", startLauncher.Median() / startNsis.Median());
        AddTarget("start to application: `start.exe` / NSIS launcher", value, "at most 1",
                    startLauncher.Median() <= startNsis.Median());
    } else {
        AddTargetNotMeasured("start to application: `start.exe` / NSIS launcher", "at most 1", nsisReason);
    }
    if (started) {
        std::snprintf(value, sizeof(value), "%.2f", startLauncher.Median() / startMinimal.Median());
        AddTarget("start to application: `start.exe` / minimal program", value, "at most 1.3",
                    startLauncher.Median() <= 1.3 * startMinimal.Median());
    }
    if (withNsis && !memoryLauncher.Empty() && !memoryNsis.Empty()) {
        const double more = memoryLauncher.Median() - memoryNsis.Median();
        std::snprintf(value, sizeof(value), "%+.2f MiB (%.2f against %.2f)", more, memoryLauncher.Median(),
                      memoryNsis.Median());
        AddTarget("peak memory: `start.exe` - NSIS launcher", value, "at most +4 MiB", more <= 4.0);
    } else {
        AddTargetNotMeasured("peak memory: `start.exe` - NSIS launcher", "at most +4 MiB", nsisReason);
    }
    if (withNsis && !frameLauncher.Empty() && !frameNsis.Empty()) {
        std::snprintf(value, sizeof(value), "%.2f (%.1f ms against %.1f ms)",
                      frameLauncher.Median() / frameNsis.Median(), frameLauncher.Median(), frameNsis.Median());
        AddTarget("first splash frame: `start.exe` / NSIS launcher", value, "at most 1",
                  frameLauncher.Median() <= frameNsis.Median());
    } else {
        AddTargetNotMeasured("first splash frame: `start.exe` / NSIS launcher", "at most 1", nsisReason);
    }
    if (!installerAlone.Empty() && !installerWithSplash.Empty()) {
        const double ratio = installerWithSplash.Median() / installerAlone.Median();
        std::snprintf(value, sizeof(value), "%.3f", ratio);
        AddTarget("installer slowed by the splash", value, "at most 1.05", ratio <= 1.05);
    }
}

// The bytes that one start of start.exe reads from the drive: the whole file, which Windows
// copies to the page file before it runs, and the configuration file, which Windows' INI reader
// reads whole.
void PrintBytesRead(const std::wstring& drive)
{
    std::printf("| Read from the drive per start | bytes |\n|---|---|\n");
    unsigned long long total = 0;
    for (const std::wstring& name : {std::wstring(L"start.exe"), std::wstring(CONFIG_FILE_NAME)}) {
        WIN32_FILE_ATTRIBUTE_DATA file = {};
        if (!GetFileAttributesExW((drive + name).c_str(), GetFileExInfoStandard, &file)) {
            std::printf("| `%s` | not measured: the file is missing |\n", Narrow(name).c_str());
            continue;
        }
        const unsigned long long size = static_cast<unsigned long long>(file.nFileSizeHigh) << 32 | file.nFileSizeLow;
        std::printf("| `%s` | %llu |\n", Narrow(name).c_str(), size);
        total += size;
    }
    std::printf("| together | %llu |\n\n", total);
}

// --- the installer's signature ----------------------------------------------------------

// One check as the installing launcher makes it, in this fresh process, so that loading the
// trust provider's DLLs counts: the launcher's headers (start.exe looks at its own in memory,
// here they are read from its file), then for a signed launcher its signature and the
// installer's, and their keys compared. Milliseconds; -1 when a signed installer is refused.
double CheckSignaturesOnce(const std::wstring& launcherPath, const std::wstring& installerPath)
{
    const LARGE_INTEGER start = Now();
    const UniqueHandle<FileHandleTraits> launcherFile = OpenForVerifying(launcherPath);
    BYTE headers[4096] = {};
    DWORD read = 0;
    ReadFile(launcherFile.get(), headers, sizeof(headers), &read, nullptr);
    if (!HasCertificateTable(headers, read)) {
        return Milliseconds(start, Now());
    }
    SetFilePointer(launcherFile.get(), 0, nullptr, FILE_BEGIN);
    const SignatureFacts launcher = ReadFileSignature(launcherPath, launcherFile.get());
    if (JudgeLauncherSigning(launcher, IsWindowsMajorAbove5()) == LauncherSigning::Signed) {
        const UniqueHandle<FileHandleTraits> installerFile = OpenForVerifying(installerPath);
        const SignatureFacts installer = ReadFileSignature(installerPath, installerFile.get());
        if (JudgeInstallerSigning(launcher, installer) != InstallerSigning::SameKey) {
            return -1;
        }
    }
    return Milliseconds(start, Now());
}

// Each round a fresh process of this program makes one check and writes its figure to a file.
Runs SignatureRuns(const std::wstring& launcher, const std::wstring& installer, const std::wstring& figureFile)
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    Runs runs;
    for (int round = 0; round < ROUNDS; ++round) {
        DeleteFileW(figureFile.c_str());
        std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --signature \"" + launcher + L"\" \"" +
                                   installer + L"\" \"" + figureFile + L"\"";
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION created = {};
        if (!CreateProcessW(self, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &created)) {
            break;
        }
        CloseHandle(created.hThread);
        const UniqueKernelHandle process(created.hProcess);
        WaitForSingleObject(process.get(), INFINITE);
        double value = -1;
        if (FILE* figure = _wfopen(figureFile.c_str(), L"r")) {
            if (std::fscanf(figure, "%lf", &value) != 1) {
                value = -1;
            }
            std::fclose(figure);
        }
        AddIfMeasured(runs, value);
    }
    DeleteFileW(figureFile.c_str());
    return runs;
}

void BenchSignature(const std::wstring& drive)
{
    const std::wstring figureFile = drive + L"signature-figure.txt";
    const Runs unsignedRuns = SignatureRuns(drive + L"start.exe", drive + L"setup.exe", figureFile);
    const Runs signedRuns = SignatureRuns(drive + L"signed-start.exe", drive + L"signed-setup.exe", figureFile);
    const char* const unsignedRow = "signature check before the installer: unsigned `start.exe` (its headers only)";
    const char* const signedRow = "signature check before the installer: signed `start.exe` and its installer";
    if (unsignedRuns.Empty()) {
        PrintNotMeasured(unsignedRow, "the check did not run");
    } else {
        PrintRow(unsignedRow, unsignedRuns, "ms", 1);
    }
    if (signedRuns.Empty()) {
        PrintNotMeasured(signedRow, "the signed files are missing or do not verify");
    } else {
        PrintRow(signedRow, signedRuns, "ms", 1);
    }
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 5 && std::wstring(argv[1]) == L"--signature") {
        FILE* figure = _wfopen(argv[4], L"w");
        if (figure == nullptr) {
            return 1;
        }
        std::fprintf(figure, "%.3f\n", CheckSignaturesOnce(argv[2], argv[3]));
        std::fclose(figure);
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench DRIVE APPLOG [NSIS_ABSENT_REASON]\n");
        return 2;
    }
    const int dpi = ScreenDpi();
    std::printf("The screen's scale: %d DPI (%d %%).\n\n", dpi, dpi * 100 / DESIGN_DPI);
    PrintBytesRead(argv[1]);
    std::printf("| Figure | min | median | max | runs |\n|---|---|---|---|---|\n");
    StartSteps startSteps;
    BenchRuns(argv[1], argv[2], argc > 3 ? Narrow(argv[3]) : std::string(), startSteps, dpi);
    BenchPaint(dpi);
    BenchSignature(argv[1]);
    std::printf("\n| Target (medians of one run) | value | target | |\n|---|---|---|---|\n");
    for (const std::string& row : targets) {
        std::printf("%s\n", row.c_str());
    }
    std::printf("\nThe first splash frame is seen by reading the splash's place from the screen over and over "
                "(`GetDC` of the screen, `BitBlt` into a DIB, compared with the picture), from just before the "
                "process is created; a figure is the end of the first read that sees it, so it lies up to one read "
                "late (the row above), for both launchers alike. The reads also keep the X server busy, which can "
                "delay either launcher's own drawing by as much.\n\n");
    startSteps.Print();
    return 0;
}
