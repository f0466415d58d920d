#include "app/DotLocal.h"

#include <windows.h>

#include <vector>

std::wstring FindDotLocal()
{
    // The program's name as it runs, whatever the drive calls it: that is the name Windows
    // looks for.
    std::vector<wchar_t> buffer(MAX_PATH);
    DWORD length = 0;
    for (;;) {
        length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::wstring();
        }
        if (length < buffer.size() - 1) {
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    const std::wstring path = std::wstring(buffer.data(), length) + L".local";
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES ? path : std::wstring();
}

std::wstring DotLocalLine(const std::wstring& path)
{
    // Written out by hand: the runtime's formatting would add imports to the launcher.
    const wchar_t code = static_cast<wchar_t>(L'0' + DOT_LOCAL_EXIT_CODE);
    return L"start.exe: " + path + L" lies beside the launcher and would redirect its DLLs: it ends without " +
           L"showing anything, exit code " + code + L"\n";
}
