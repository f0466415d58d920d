#include "app/DeviceGate.h"
#include "app/InstanceGuard.h"
#include "app/LaunchOrInstall.h"
#include "app/RunLogSetup.h"
#include "app/SystemDlls.h"
#include "common/ModuleInstance.h"
#include "common/WaitCursor.h"

#include <ole2.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    HoldRunLines();
    RestrictDllSearchToSystemFolder();
    LoadCommonControlsOnWindowsXp();
    OleInitialize(nullptr);
    ModuleInstance = instance;

    // A second copy keeps no log: a burst of starts would push the first one's out of the newest.
    const bool onlyCopy = !IsAlreadyRunning();
    if (onlyCopy) {
        OpenRunLog();
    }
    if (onlyCopy && CheckDevice()) {
        WaitCursor waitCursor;
        LaunchOrInstall(showCommand);
    }

    const int exitCode = 0;
    EndRunLog(exitCode);
    InstanceMutex.reset();
    OleUninitialize();
    return exitCode;
}
