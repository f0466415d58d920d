// The plainest program that does what the launcher does on its installed path: it reads the
// application's path from the registry and starts it through the shell with the drive parameter.
#include <windows.h>
#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    wchar_t path[MAX_PATH + 1] = {};
    DWORD size = MAX_PATH * 2;
    RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Vexmor\\Plurivo Tolva\\2.0", L"AppName", RRF_RT_REG_SZ, nullptr,
                 path, &size);
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    info.lpVerb = L"open";
    info.lpFile = path;
    info.lpParameters = L" /DEVICE:E:\\";
    info.nShow = SW_SHOWNORMAL;
    ShellExecuteExW(&info);
    return 0;
}
