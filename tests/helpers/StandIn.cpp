// Stands in for the camera software's installer or application in the tests.
// It records how it was started to "<its own path>.log" (its command line, and its arguments
// as a program reads them: argc and arg1, arg2 ... after its own name) and then does what
// "<its own path>.ctl" asks (one key=value per line):
//   spawn=PATH   start the program at PATH first thing, before anything else below, as an
//                installer starts its agent before it stores the application
//   jobstart=PATH  the same, but in a job of the stand-in's own making, as an installation step
//                that makes a job for what it starts; whether Windows took it into that job goes
//                to "<its own path>.job"
//   breakaway=PATH  the same, but out of the job that the stand-in runs in, as a starter may
//                start the real installer where the job allows it
//   store=PATH   write PATH as the installed application's registry value
//   storeexpand=TEXT  write TEXT as that value, of the expandable type (REG_EXPAND_SZ)
//   hold=FILE    wait until FILE exists (at most two minutes)
//   ticks=MS     while it holds, start a short worker thread every MS, as an agent on a timer
//   poll=MS      while it holds, poll FILE every 20 ms instead, each poll first spinning MS of
//                wall-clock time: a share of the processor that is alike on a fast machine and
//                an emulated one, as a poll costs a slow PC
//   mutex=NAME   create the named mutex first thing and own it until the end, as the Windows
//                Installer service owns its mutex while it installs
//   exit=N       end with exit code N
//   crash=1      end by an access violation
//   sleep=MS     take that long, as a real installer would
//   busy=MS      keep the processor busy that long, after storing, as an installer that
//                installs a driver or a runtime once it has stored the application
//   window=TEXT  show a window (class "TolvaStandIn") with TEXT and the camera drive it was given
//   msgbox=TEXT  ask TEXT in a message box (caption "Stand-in") and wait for the answer
//   load=NAME    load the DLL NAME by its bare name, as a program on the drive may
//   start=PATH   start the program at PATH (without waiting for it), as an installer's
//                starter starts the real installer, or an installer the installed application
//   page=TEXT    show a page of its own drawing (class "TolvaStandInPage": a borderless popup
//                in the middle of the screen, no caption) and wait until it is closed
//   minimized=TEXT  show a captioned window minimised and wait until it is closed
//   install=FROM>TO  copy the file FROM over TO (before store), as an installer puts a new version
//                of the application over the old one
// Its versioned builds (standin-v1.exe ...: STANDIN_VERSION) carry a version resource, and record
// and show their version too.
#include <windows.h>

#include <string>

namespace {

// In its long form: started by its 8.3 path, it still finds its settings.
std::wstring ModulePath()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    wchar_t longPath[MAX_PATH] = {};
    const DWORD length = GetLongPathNameW(path, longPath, MAX_PATH);
    return length > 0 && length < MAX_PATH ? longPath : path;
}

std::string Utf8(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) {
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], size, nullptr, nullptr);
    }
    return out;
}

// The arguments as programs read them, by shell32's CommandLineToArgvW, taken from the system
// folder by its full path: a stand-in may lie on a drive where DLLs named like shell32 are
// planted beside it, and a static import would load them and fail. Null if it cannot be had.
using CommandLineToArgv = LPWSTR*(WINAPI*)(LPCWSTR, int*);
CommandLineToArgv ArgumentParser()
{
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    const HMODULE shell = LoadLibraryExW((std::wstring(system) + L"\\shell32.dll").c_str(), nullptr,
                                         LOAD_WITH_ALTERED_SEARCH_PATH);
    return shell != nullptr ? reinterpret_cast<CommandLineToArgv>(
                                  reinterpret_cast<void*>(GetProcAddress(shell, "CommandLineToArgvW")))
                            : nullptr;
}

// "\tversion=2.0.0.0" for a versioned build, else nothing.
std::string OwnVersion()
{
#ifdef STANDIN_VERSION
    return "\tversion=" + std::to_string(STANDIN_VERSION) + ".0.0.0";
#else
    return std::string();
#endif
}

void Record(const std::wstring& self)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    GetStartupInfoW(&startup);
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    std::string arguments;
    int argc = 0;
    const CommandLineToArgv parse = ArgumentParser();
    if (wchar_t** argv = parse != nullptr ? parse(GetCommandLineW(), &argc) : nullptr) {
        for (int i = 1; i < argc; ++i) {
            arguments += "\targ" + std::to_string(i) + "=" + Utf8(argv[i]);
        }
        LocalFree(argv);
    }
    const std::string line = "cmdline=" + Utf8(GetCommandLineW()) + "\targc=" + std::to_string(argc) + arguments +
                             "\tcwd=" + Utf8(folder) +
                             "\tflags=" + std::to_string(startup.dwFlags) +
                             "\tshow=" + std::to_string(startup.wShowWindow) +
                             "\tpid=" + std::to_string(GetCurrentProcessId()) + OwnVersion() + "\n";
    HANDLE log = CreateFileW((self + L".log").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(log);
}

std::wstring Setting(const std::wstring& self, const wchar_t* key)
{
    HANDLE file = CreateFileW((self + L".ctl").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return L"";
    }
    char bytes[4096] = {};
    DWORD read = 0;
    ReadFile(file, bytes, sizeof(bytes) - 1, &read, nullptr);
    CloseHandle(file);
    wchar_t wide[4096] = {};
    MultiByteToWideChar(CP_UTF8, 0, bytes, -1, wide, 4096);
    const std::wstring text(wide);
    const std::wstring prefix = std::wstring(key) + L"=";
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(L'\n', at);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        std::wstring line = text.substr(at, end - at);
        if (!line.empty() && line.back() == L'\r') {
            line.pop_back();
        }
        if (line.compare(0, prefix.size(), prefix) == 0) {
            return line.substr(prefix.size());
        }
        at = end + 1;
    }
    return L"";
}

void StoreAppPath(const std::wstring& path, DWORD type)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Vexmor\\Plurivo Tolva\\2.0", 0, nullptr, 0, KEY_WRITE, nullptr,
                        &key, nullptr) == ERROR_SUCCESS) {
        RegSetValueExW(key, L"AppName", 0, type, reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
}

std::wstring windowText;

LRESULT CALLBACK StandInProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        HFONT font = CreateFontW(26, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, windowText.c_str(), -1, &client, DT_CENTER | DT_VCENTER | DT_WORDBREAK);
        SelectObject(dc, old);
        DeleteObject(font);
        EndPaint(window, &paint);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Shows a window of the class with the text and runs its messages until it is closed.
void ShowWindowUntilClosed(const wchar_t* className, const std::wstring& text, DWORD style, int x, int y, int width,
                           int height, int showCommand)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = StandInProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass);
    const HWND window = CreateWindowExW(0, className, text.c_str(), style, x, y, width, height, nullptr, nullptr,
                                        windowClass.hInstance, nullptr);
    // Windows takes the first show command from how the program was started (hidden, for an
    // installer); a real installer's page shows all the same when it asks again.
    ShowWindow(window, showCommand);
    ShowWindow(window, showCommand);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Starts the program; with a job, inside it (the job handle is left open for the stand-in's
// life, as a program that makes a job keeps it), and writes to "<self>.job" whether Windows took
// it into that job: "assigned=1", or "assigned=0 error=N".
void StartProgram(const std::wstring& path, HANDLE job = nullptr, DWORD flags = 0, const std::wstring& self = L"")
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION created = {};
    std::wstring commandLine = L"\"" + path + L"\"";
    if (CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, flags | (job != nullptr ? CREATE_SUSPENDED : 0),
                       nullptr, nullptr, &startup, &created)) {
        if (job != nullptr) {
            const bool assigned = AssignProcessToJobObject(job, created.hProcess) != FALSE;
            const std::string outcome =
                assigned ? "assigned=1\n" : "assigned=0 error=" + std::to_string(GetLastError()) + "\n";
            HANDLE file = CreateFileW((self + L".job").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            DWORD written = 0;
            WriteFile(file, outcome.data(), static_cast<DWORD>(outcome.size()), &written, nullptr);
            CloseHandle(file);
            ResumeThread(created.hThread);
        }
        CloseHandle(created.hThread);
        CloseHandle(created.hProcess);
    }
}

// Waits for the file's folder to change rather than polling it, so that the held program is as
// idle as an agent that waits for good: a waiting launcher measures its processor time. A look
// every ten seconds all the same, should a change go unnoticed.
DWORD WINAPI ShortWork(LPVOID)
{
    for (const DWORD started = GetTickCount(); GetTickCount() - started < 20;) {
    }
    // Alive for a while, so that the launcher's looks see it and then see it gone.
    Sleep(400);
    return 0;
}

// Polls for the file as many agents wait, each poll costing spinMs of the processor first.
void PollUntilReleased(const std::wstring& file, DWORD spinMs)
{
    LARGE_INTEGER frequency = {};
    QueryPerformanceFrequency(&frequency);
    const DWORD started = GetTickCount();
    for (;;) {
        LARGE_INTEGER from = {};
        LARGE_INTEGER now = {};
        QueryPerformanceCounter(&from);
        do {
            QueryPerformanceCounter(&now);
        } while ((now.QuadPart - from.QuadPart) * 1000 < static_cast<LONGLONG>(spinMs) * frequency.QuadPart);
        if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES || GetTickCount() - started >= 120000) {
            return;
        }
        Sleep(20);
    }
}

void HoldUntilReleased(const std::wstring& file, DWORD ticksMs)
{
    const std::wstring folder = file.substr(0, file.find_last_of(L"\\/"));
    const HANDLE change = FindFirstChangeNotificationW(folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    const DWORD started = GetTickCount();
    while (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES && GetTickCount() - started < 120000) {
        if (ticksMs != 0) {
            Sleep(ticksMs);
            const HANDLE worker = CreateThread(nullptr, 0, ShortWork, nullptr, 0, nullptr);
            if (worker != nullptr) {
                CloseHandle(worker);
            }
        } else if (change == INVALID_HANDLE_VALUE) {
            Sleep(500);
        } else if (WaitForSingleObject(change, 10000) == WAIT_OBJECT_0) {
            FindNextChangeNotification(change);
        }
    }
    if (change != INVALID_HANDLE_VALUE) {
        FindCloseChangeNotification(change);
    }
}

void ShowTextWindow(const std::wstring& text)
{
    const std::wstring command = GetCommandLineW();
    const std::size_t device = command.find(L"/DEVICE:");
    const std::wstring drive = device == std::wstring::npos ? L"(none given)" : command.substr(device + 8);
    const std::string version = OwnVersion();
    const std::wstring versionLine =
        version.empty() ? L"" : L"\r\nVersion: " + std::wstring(version.begin() + 9, version.end());
    windowText = L"\r\n" + text + versionLine + L"\r\n\r\nCamera drive: " + drive;
    ShowWindowUntilClosed(L"TolvaStandIn", text, WS_OVERLAPPEDWINDOW, 200, 200, 560, 220, SW_SHOW);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    const std::wstring self = ModulePath();
    Record(self);

    const std::wstring mutex = Setting(self, L"mutex");
    if (!mutex.empty()) {
        CreateMutexW(nullptr, TRUE, mutex.c_str());
    }
    const std::wstring spawn = Setting(self, L"spawn");
    if (!spawn.empty()) {
        StartProgram(spawn);
    }
    const std::wstring jobStart = Setting(self, L"jobstart");
    if (!jobStart.empty()) {
        StartProgram(jobStart, CreateJobObjectW(nullptr, nullptr), 0, self);
    }

    const std::wstring breakaway = Setting(self, L"breakaway");
    if (!breakaway.empty()) {
        StartProgram(breakaway, nullptr, CREATE_BREAKAWAY_FROM_JOB);
    }

    const std::wstring hold = Setting(self, L"hold");
    const std::wstring poll = Setting(self, L"poll");
    if (!hold.empty() && !poll.empty()) {
        PollUntilReleased(hold, static_cast<DWORD>(_wtoi(poll.c_str())));
    } else if (!hold.empty()) {
        HoldUntilReleased(hold, static_cast<DWORD>(_wtoi(Setting(self, L"ticks").c_str())));
    }
    Sleep(static_cast<DWORD>(_wtoi(Setting(self, L"sleep").c_str())));
    const std::wstring load = Setting(self, L"load");
    if (!load.empty()) {
        LoadLibraryW(load.c_str());
    }
    const std::wstring install = Setting(self, L"install");
    const std::size_t arrow = install.find(L'>');
    if (arrow != std::wstring::npos) {
        CopyFileW(install.substr(0, arrow).c_str(), install.substr(arrow + 1).c_str(), FALSE);
    }
    const std::wstring store = Setting(self, L"store");
    if (!store.empty()) {
        StoreAppPath(store, REG_SZ);
    }
    const std::wstring storeExpandable = Setting(self, L"storeexpand");
    if (!storeExpandable.empty()) {
        StoreAppPath(storeExpandable, REG_EXPAND_SZ);
    }
    const DWORD busy = static_cast<DWORD>(_wtoi(Setting(self, L"busy").c_str()));
    for (const DWORD started = GetTickCount(); GetTickCount() - started < busy;) {
    }
    const std::wstring question = Setting(self, L"msgbox");
    if (!question.empty()) {
        MessageBoxW(nullptr, question.c_str(), L"Stand-in", MB_OKCANCEL | MB_ICONQUESTION);
    }
    const std::wstring start = Setting(self, L"start");
    if (!start.empty()) {
        StartProgram(start);
    }
    const std::wstring window = Setting(self, L"window");
    if (!window.empty()) {
        ShowTextWindow(window);
    }
    const std::wstring page = Setting(self, L"page");
    if (!page.empty()) {
        windowText = page;
        const int width = 500;
        const int height = 300;
        ShowWindowUntilClosed(L"TolvaStandInPage", page, WS_POPUP | WS_BORDER,
                              (GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2,
                              width, height, SW_SHOW);
    }
    const std::wstring minimized = Setting(self, L"minimized");
    if (!minimized.empty()) {
        windowText = minimized;
        ShowWindowUntilClosed(L"TolvaStandIn", minimized, WS_OVERLAPPEDWINDOW, 600, 400, 560, 220, SW_SHOWMINNOACTIVE);
    }
    if (Setting(self, L"crash") == L"1") {
        *static_cast<volatile int*>(nullptr) = 1;
    }
    return _wtoi(Setting(self, L"exit").c_str());
}
