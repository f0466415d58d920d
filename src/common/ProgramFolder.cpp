#include "common/ProgramFolder.h"

#include "common/FolderOfPath.h"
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
