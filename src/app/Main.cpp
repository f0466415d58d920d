#include "app/DeviceGate.h"
#include "app/InstanceGuard.h"
#include "app/LaunchOrInstall.h"
#include "common/ModuleInstance.h"
#include "common/WaitCursor.h"

#include <ole2.h>

namespace {

// The launcher runs from a removable drive that holds other files: DLLs are loaded from
// the system folder only, never from beside the program.
void RestrictDllSearchToSystemFolder()
{
    using SetDefaultDllDirectoriesProc = BOOL(WINAPI*)(DWORD);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto setDefault = kernel != nullptr ? reinterpret_cast<SetDefaultDllDirectoriesProc>(reinterpret_cast<void*>(
                                                    GetProcAddress(kernel, "SetDefaultDllDirectories")))
                                              : nullptr;
    if (setDefault == nullptr || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        SetDllDirectoryW(L"");
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    RestrictDllSearchToSystemFolder();
    OleInitialize(nullptr);
    ModuleInstance = instance;

    if (!IsAlreadyRunning() && CheckDevice()) {
        WaitCursor waitCursor;
        LaunchOrInstall(showCommand);
    }

    InstanceMutex.reset();
    OleUninitialize();
    return 0;
}
