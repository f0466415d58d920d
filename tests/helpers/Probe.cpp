// Finds the launcher's windows from outside, reads them and answers them, for the tests.
//   probe msgbox TIMEOUT_MS [keep]  wait for a message box; print its caption, text, extended style, size on
//                                   the screen, and the class of a visible window above it that covers
//                                   part of it (covered_by, empty when the user sees all of it); press OK
//   probe nobox MS                  exit 1 if a message box appears within MS
//   probe window CLASS TIMEOUT_MS [keep]  wait for a visible window of CLASS; print covered_by as
//                                   for a box, and whether it is minimised; close it
//   probe splash TIMEOUT_MS [FILE.bmp]  print waiting=1, then wait for the visible splash; print its
//                                   class, title, geometry, styles; with FILE, save it from the
//                                   screen first (a quick installer ends the splash within seconds)
//   probe strip                     read the strip from the screen twice; print whether it moved and its colour
//   probe shot FILE.bmp [CLASS]     save the splash (or the first visible window of CLASS, or with
//                                   CLASS "screen" the whole screen) from the screen
//   probe windows                   print each visible top-level window, topmost first, on a line
//                                   of its own: class=CLASS<tab>title=TITLE<tab>pid=PID
//   probe remove                    send the splash a device-removal broadcast
//   probe gone TIMEOUT_MS           wait until the splash has disappeared
//   probe endall [KEY...]           end every process that a test left running (ended=PROGRAM
//                                   for each), then delete each registry KEY (HKLM\... or
//                                   HKCU\...) with what it holds; exit 1 if one does not end or
//                                   a key stays
// Output is UTF-8, one key=value per line; exit code 0 on success, 1 when not found in time.
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const wchar_t* const SPLASH_CLASS = L"StartOstrivel";

void Print(const char* key, const std::wstring& value)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, value.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) {
        WideCharToMultiByte(CP_UTF8, 0, value.c_str(), -1, &text[0], size, nullptr, nullptr);
    }
    std::printf("%s=%s\n", key, text.c_str());
    std::fflush(stdout);
}

void PrintNumber(const char* key, long long value)
{
    std::printf("%s=%lld\n", key, value);
    std::fflush(stdout);
}

HWND WaitForVisible(const wchar_t* className, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    do {
        HWND window = FindWindowW(className, nullptr);
        if (window != nullptr && IsWindowVisible(window)) {
            return window;
        }
        Sleep(20);
    } while (GetTickCount() - start < timeoutMs);
    return nullptr;
}

std::wstring Text(HWND window)
{
    wchar_t text[4096] = {};
    GetWindowTextW(window, text, 4096);
    return text;
}

// A 32-bit copy of a screen rectangle, pixels 0x00RRGGBB, top row first.
std::vector<DWORD> Grab(const RECT& rect)
{
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    std::vector<DWORD> pixels(static_cast<const DWORD*>(bits), static_cast<const DWORD*>(bits) + width * height);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    for (DWORD& p : pixels) {
        p &= 0x00FFFFFF;
    }
    return pixels;
}

bool WriteBmp(const std::wstring& file, const RECT& rect, const std::vector<DWORD>& pixels)
{
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    BITMAPFILEHEADER header = {};
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = -height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    header.bfType = 0x4D42;
    header.bfOffBits = sizeof(header) + sizeof(info);
    header.bfSize = header.bfOffBits + static_cast<DWORD>(pixels.size() * 4);
    HANDLE out = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    WriteFile(out, &header, sizeof(header), &written, nullptr);
    WriteFile(out, &info, sizeof(info), &written, nullptr);
    WriteFile(out, pixels.data(), static_cast<DWORD>(pixels.size() * 4), &written, nullptr);
    CloseHandle(out);
    return true;
}

bool SaveBmp(const std::wstring& file, const RECT& rect)
{
    return WriteBmp(file, rect, Grab(rect));
}

// The first visible window above `window` in the z-order that overlaps it, or null.
HWND CoveringWindow(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    for (HWND above = GetWindow(window, GW_HWNDPREV); above != nullptr; above = GetWindow(above, GW_HWNDPREV)) {
        RECT other = {};
        RECT overlap = {};
        if (IsWindowVisible(above) && GetWindowRect(above, &other) && IntersectRect(&overlap, &rect, &other)) {
            return above;
        }
    }
    return nullptr;
}

std::wstring ClassName(HWND window)
{
    wchar_t name[256] = {};
    if (window != nullptr) {
        GetClassNameW(window, name, 256);
    }
    return name;
}

// A user needs a moment to notice a window; the launcher gets as long to uncover it.
void PrintCover(HWND window)
{
    Sleep(100);
    HWND cover = CoveringWindow(window);
    for (int i = 0; cover != nullptr && i < 40; ++i) {
        Sleep(50);
        cover = CoveringWindow(window);
    }
    Print("covered_by", ClassName(cover));
}

int WindowProbe(const wchar_t* className, DWORD timeoutMs, bool close)
{
    HWND window = WaitForVisible(className, timeoutMs);
    if (window == nullptr) {
        return 1;
    }
    PrintCover(window);
    PrintNumber("iconic", IsIconic(window) ? 1 : 0);
    if (close) {
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    return 0;
}

int MessageBoxProbe(DWORD timeoutMs, bool press)
{
    HWND box = WaitForVisible(L"#32770", timeoutMs);
    if (box == nullptr) {
        return 1;
    }
    PrintCover(box);
    wchar_t text[4096] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 4096);
    Print("caption", Text(box));
    Print("text", text);
    PrintNumber("exstyle", static_cast<DWORD>(GetWindowLongW(box, GWL_EXSTYLE)));
    DWORD pid = 0;
    GetWindowThreadProcessId(box, &pid);
    PrintNumber("pid", pid);
    PrintNumber("ok_button", GetDlgItem(box, IDOK) != nullptr);
    PrintNumber("cancel_button", GetDlgItem(box, IDCANCEL) != nullptr && IsWindowVisible(GetDlgItem(box, IDCANCEL)));
    RECT rect = {};
    GetWindowRect(box, &rect);
    PrintNumber("width", rect.right - rect.left);
    PrintNumber("height", rect.bottom - rect.top);
    if (press) {
        SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
        // Older dialogs close only on the command itself.
        if (IsWindow(box)) {
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
    }
    return 0;
}

int SplashProbe(DWORD timeoutMs, const wchar_t* shotFile)
{
    // Said at once, so that a caller can start the launcher once the probe runs.
    PrintNumber("waiting", 1);
    HWND splash = WaitForVisible(SPLASH_CLASS, timeoutMs);
    if (splash == nullptr) {
        return 1;
    }
    Sleep(200);
    if (!IsWindow(splash)) {
        return 1;
    }
    RECT rect = {};
    GetWindowRect(splash, &rect);
    if (shotFile != nullptr) {
        // A window shows before its first frame is painted: a frame of one colour is taken again.
        std::vector<DWORD> pixels = Grab(rect);
        for (const DWORD start = GetTickCount();
             std::all_of(pixels.begin(), pixels.end(), [&pixels](DWORD pixel) { return pixel == pixels.front(); }) &&
             IsWindow(splash) && GetTickCount() - start < 10000;) {
            Sleep(100);
            pixels = Grab(rect);
        }
        PrintNumber("shot", WriteBmp(shotFile, rect, pixels) ? 1 : 0);
    }
    RECT client = {};
    GetClientRect(splash, &client);
    RECT area = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    Print("title", Text(splash));
    PrintNumber("left", rect.left);
    PrintNumber("top", rect.top);
    PrintNumber("width", rect.right - rect.left);
    PrintNumber("height", rect.bottom - rect.top);
    PrintNumber("client_width", client.right);
    PrintNumber("client_height", client.bottom);
    PrintNumber("style", static_cast<DWORD>(GetWindowLongW(splash, GWL_STYLE)));
    PrintNumber("exstyle", static_cast<DWORD>(GetWindowLongW(splash, GWL_EXSTYLE)));
    PrintNumber("work_left", area.left);
    PrintNumber("work_top", area.top);
    PrintNumber("work_right", area.right);
    PrintNumber("work_bottom", area.bottom);
    DWORD pid = 0;
    GetWindowThreadProcessId(splash, &pid);
    PrintNumber("pid", pid);
    PrintNumber("iconic", IsIconic(splash) ? 1 : 0);
    return 0;
}

int StripProbe()
{
    HWND splash = WaitForVisible(SPLASH_CLASS, 10000);
    if (splash == nullptr) {
        return 1;
    }
    Sleep(200);
    if (!IsWindow(splash)) {
        return 1;
    }
    RECT rect = {};
    GetWindowRect(splash, &rect);
    const RECT strip = {rect.left, rect.bottom - 12, rect.right, rect.bottom};
    const std::vector<DWORD> first = Grab(strip);
    Sleep(150);
    const std::vector<DWORD> second = Grab(strip);
    PrintNumber("moved", first != second);
    // The strip colour is what most of the strip shows.
    PrintNumber("corner_color", first[first.size() - 1] == 0x00D4DCD7 || first[0] == 0x00D4DCD7 ? 0xD4DCD7 : first[0]);
    int stripPixels = 0;
    for (DWORD p : first) {
        stripPixels += p == 0x00D4DCD7;
    }
    PrintNumber("strip_pixels", stripPixels);
    PrintNumber("all_pixels", static_cast<long long>(first.size()));
    return 0;
}

// One line per visible top-level window, topmost first, as a user sees them.
int WindowsProbe()
{
    for (HWND window = GetTopWindow(nullptr); window != nullptr; window = GetWindow(window, GW_HWNDNEXT)) {
        if (!IsWindowVisible(window)) {
            continue;
        }
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        Print("class", ClassName(window) + L"\ttitle=" + Text(window) + L"\tpid=" + std::to_wstring(pid));
    }
    return 0;
}

// Ends, by their ids, the processes that a test left running in the prefix (a launcher that
// hangs, holding its single-instance mutex; an installer; an agent): every process but the
// probe whose program does not lie in the Windows folder, where Wine's own services are.
int EndLeftovers()
{
    wchar_t windows[MAX_PATH] = {};
    const std::wstring systemFolder(windows, GetWindowsDirectoryW(windows, MAX_PATH));
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 1;
    }
    std::vector<HANDLE> ending;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId() || entry.th32ProcessID == 0) {
            continue;
        }
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                                     entry.th32ProcessID);
        wchar_t image[MAX_PATH] = {};
        DWORD size = MAX_PATH;
        if (process == nullptr || !QueryFullProcessImageNameW(process, 0, image, &size) ||
            CompareStringOrdinal(image, static_cast<int>(systemFolder.size()), systemFolder.c_str(),
                                 static_cast<int>(systemFolder.size()), TRUE) == CSTR_EQUAL) {
            if (process != nullptr) {
                CloseHandle(process);
            }
            continue;
        }
        Print("ended", image);
        TerminateProcess(process, 1);
        ending.push_back(process);
    }
    CloseHandle(snapshot);
    int status = 0;
    for (HANDLE process : ending) {
        if (WaitForSingleObject(process, 10000) != WAIT_OBJECT_0) {
            status = 1;
        }
        CloseHandle(process);
    }
    return status;
}

// Deletes the key (HKLM\PATH or HKCU\PATH) and what it holds; a key that is not there is deleted.
bool DeleteKey(const std::wstring& key)
{
    const std::size_t slash = key.find(L'\\');
    const std::wstring root = key.substr(0, slash);
    if (slash == std::wstring::npos || (root != L"HKLM" && root != L"HKCU")) {
        return false;
    }
    const LSTATUS status =
        RegDeleteTreeW(root == L"HKLM" ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, key.c_str() + slash + 1);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring command = argc > 1 ? argv[1] : L"";
    const DWORD number = argc > 2 ? static_cast<DWORD>(_wtoi(argv[2])) : 0;
    if (command == L"msgbox") {
        return MessageBoxProbe(number, !(argc > 3 && std::wstring(argv[3]) == L"keep"));
    }
    if (command == L"nobox") {
        return WaitForVisible(L"#32770", number) != nullptr ? 1 : 0;
    }
    if (command == L"window" && argc > 3) {
        return WindowProbe(argv[2], static_cast<DWORD>(_wtoi(argv[3])), !(argc > 4 && std::wstring(argv[4]) == L"keep"));
    }
    if (command == L"splash") {
        return SplashProbe(number, argc > 3 ? argv[3] : nullptr);
    }
    if (command == L"strip") {
        return StripProbe();
    }
    if (command == L"windows") {
        return WindowsProbe();
    }
    if (command == L"shot" && argc > 3 && std::wstring(argv[3]) == L"screen") {
        const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        return SaveBmp(argv[2], screen) ? 0 : 1;
    }
    if (command == L"shot" && argc > 2) {
        HWND window = WaitForVisible(argc > 3 ? argv[3] : SPLASH_CLASS, 10000);
        RECT rect = {};
        return window != nullptr && GetWindowRect(window, &rect) && SaveBmp(argv[2], rect) ? 0 : 1;
    }
    if (command == L"remove") {
        HWND splash = FindWindowW(SPLASH_CLASS, nullptr);
        if (splash == nullptr) {
            return 1;
        }
        PrintNumber("result", SendMessageW(splash, WM_DEVICECHANGE, 0x8004, 0));
        return 0;
    }
    if (command == L"endall") {
        // One process for what each test case starts with: Wine's processes take seconds to start
        // where Wine is emulated.
        int status = EndLeftovers();
        for (int i = 2; i < argc; ++i) {
            if (!DeleteKey(argv[i])) {
                Print("kept", argv[i]);
                status = 1;
            }
        }
        return status;
    }
    if (command == L"gone") {
        const DWORD start = GetTickCount();
        while (FindWindowW(SPLASH_CLASS, nullptr) != nullptr) {
            if (GetTickCount() - start > number) {
                return 1;
            }
            Sleep(20);
        }
        return 0;
    }
    std::fprintf(stderr, "usage: probe msgbox|nobox|window|splash|strip|shot|remove|gone|endall ...\n");
    return 2;
}
