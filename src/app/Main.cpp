#include "app/DeviceGate.h"
#include "app/DotLocal.h"
#include "app/InstanceGuard.h"
#include "app/LaunchOrInstall.h"
#include "app/RunLog.h"
#include "app/SystemDlls.h"
#include "common/ModuleInstance.h"
#include "common/RunLine.h"
#include "common/WaitCursor.h"

#include <ole2.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    // Before anything can load a side-by-side DLL: a box, Common Controls on XP, the shell. No
    // log yet: the line goes to the debugger alone.
    const std::wstring dotLocal = FindDotLocal();
    if (!dotLocal.empty()) {
        WriteRunLine(DotLocalLine(dotLocal));
        return DOT_LOCAL_EXIT_CODE;
    }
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
