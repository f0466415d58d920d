// Stands in for the camera software's installer or application in the tests.
// It records how it was started to "<its own path>.log" and then does what
// "<its own path>.ctl" asks (one key=value per line):
//   store=PATH   write PATH as the installed application's registry value
//   hold=FILE    wait until FILE exists (at most two minutes)
//   exit=N       end with exit code N
//   crash=1      end by an access violation
//   window=TEXT  show a window with TEXT until it is closed
#include <windows.h>

#include <string>

namespace {

std::wstring ModulePath()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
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

void Record(const std::wstring& self)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    GetStartupInfoW(&startup);
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    const std::string line = "cmdline=" + Utf8(GetCommandLineW()) + "\tcwd=" + Utf8(folder) +
                             "\tflags=" + std::to_string(startup.dwFlags) +
                             "\tshow=" + std::to_string(startup.wShowWindow) +
                             "\tpid=" + std::to_string(GetCurrentProcessId()) + "\n";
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

void StoreAppPath(const std::wstring& path)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Vexmor\\Plurivo Tolva\\2.0", 0, nullptr, 0, KEY_WRITE, nullptr,
                        &key, nullptr) == ERROR_SUCCESS) {
        RegSetValueExW(key, L"AppName", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
}

void ShowTextWindow(const std::wstring& text)
{
    const std::wstring command = GetCommandLineW();
    const std::wstring title = text + L" -" + command.substr(command.find(L" /") == std::wstring::npos ? command.size()
                                                                                                         : command.find(L" /"));
    HWND window = CreateWindowExW(0, L"STATIC", title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE | SS_CENTER, 100, 100,
                                  640, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    HFONT font = CreateFontW(28, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    MSG message;
    while (IsWindow(window) && GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    const std::wstring self = ModulePath();
    Record(self);

    const std::wstring hold = Setting(self, L"hold");
    for (int i = 0; !hold.empty() && i < 2400 && GetFileAttributesW(hold.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) {
        Sleep(50);
    }
    const std::wstring store = Setting(self, L"store");
    if (!store.empty()) {
        StoreAppPath(store);
    }
    const std::wstring window = Setting(self, L"window");
    if (!window.empty()) {
        ShowTextWindow(window);
    }
    if (Setting(self, L"crash") == L"1") {
        *static_cast<volatile int*>(nullptr) = 1;
    }
    return _wtoi(Setting(self, L"exit").c_str());
}
