#include "common/ProgramFolder.h"

#include "common/ModuleInstance.h"

#include <windows.h>

std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH] = {};
    if (GetModuleFileNameW(ModuleInstance, path, MAX_PATH) == 0) {
        return std::wstring();
    }
    // A path cut at MAX_PATH may lack its terminator on older systems.
    path[MAX_PATH - 1] = L'\0';
    return CutAfterLastBackslash(path);
}

std::wstring CutAfterLastBackslash(const std::wstring& path)
{
    if (path.empty()) {
        return path;
    }
    std::size_t end = path.size() - 1;
    while (end > 0 && path[end] != L'\\') {
        --end;
    }
    return path.substr(0, end + 1);
}
