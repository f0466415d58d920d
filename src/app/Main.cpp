#include "app/DeviceGate.h"
#include "app/InstanceGuard.h"
#include "app/LaunchOrInstall.h"
#include "app/SystemDlls.h"
#include "common/ModuleInstance.h"
#include "common/WaitCursor.h"

#include <ole2.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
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
