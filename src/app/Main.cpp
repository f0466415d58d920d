#include "app/DeviceGate.h"
#include "app/DotLocal.h"
#include "app/InstanceGuard.h"
#include "app/LaunchOrInstall.h"
#include "app/SystemDlls.h"
#include "common/ModuleInstance.h"
#include "common/RunLine.h"
#include "common/WaitCursor.h"

#include <ole2.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    // Before anything can load a side-by-side DLL: a box, Common Controls on XP, the shell.
    const std::wstring dotLocal = FindDotLocal();
    if (!dotLocal.empty()) {
        WriteRunLine(DotLocalLine(dotLocal));
        return DOT_LOCAL_EXIT_CODE;
    }
    RestrictDllSearchToSystemFolder();
    LoadCommonControlsOnWindowsXp();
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
