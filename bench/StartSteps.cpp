// start.exe's installed path with a clock reading after each of its steps: the calls of its
// entry point in their order, made through the launcher's own code, and linked as start.exe
// is (the same resources, ole32, shell32 and setupapi bound at their first call). Lying on
// the camera drive beside start.exe, it reads the same configuration and finds the same disk.
// Without the application installed it installs it, as start.exe does, and records nothing.
// Once the run is over it writes "<its own path>.steps": one step a line, its name, the
// performance counter's reading at the step's end and 1 when the minimal program (Minimal.cpp)
// takes the step too, else 0, separated by tabs; the first step ends at the entry point, the
// others each at the end of the one before.
#include "app/AppUpgrade.h"
#include "app/InstanceGuard.h"
#include "app/LaunchOrInstall.h"
#include "app/RunLog.h"
#include "app/SystemDlls.h"
#include "common/ModuleInstance.h"
#include "common/UniqueHandle.h"
#include "common/WaitCursor.h"
#include "config/InstalledApp.h"
#include "config/LauncherConfig.h"

#include <ole2.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

enum MinimalProgram { LACKS_STEP, TAKES_STEP_TOO };

class StepClock {
public:
    void Mark(const char* step, MinimalProgram minimal)
    {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        readings.push_back({step, now.QuadPart, minimal});
    }

    void Write(const wchar_t* path) const
    {
        std::string text;
        char line[32];
        for (const Reading& reading : readings) {
            std::snprintf(line, sizeof(line), "\t%lld\t%d\n", reading.counter, reading.minimal == TAKES_STEP_TOO);
            text += reading.step;
            text += line;
        }
        UniqueKernelHandle file(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        if (file.get() == INVALID_HANDLE_VALUE) {
            file.release();
            return;
        }
        DWORD written = 0;
        WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }

private:
    struct Reading {
        const char* step;
        long long counter;
        MinimalProgram minimal;
    };
    std::vector<Reading> readings;
};

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    StepClock clock;
    clock.Mark("process creation to the entry point (Wine starts the process, loads the program, runs the C runtime)",
               TAKES_STEP_TOO);
    HoldRunLines();
    RestrictDllSearchToSystemFolder();
    clock.Mark("DLL search restricted to the system folder (`RestrictDllSearchToSystemFolder`)", LACKS_STEP);
    OleInitialize(nullptr);
    ModuleInstance = instance;
    clock.Mark("OLE initialised (`OleInitialize`, ole32 bound at its first call)", LACKS_STEP);

    bool launched = false;
    if (!IsAlreadyRunning()) {
        clock.Mark("single-instance guard (`IsAlreadyRunning`)", LACKS_STEP);
        OpenRunLog();
        clock.Mark("the run's log decided on (`OpenRunLog`: `Log`, the header's place held, the one-second "
                   "writer started)",
                   LACKS_STEP);
        // The device gate (CheckDevice) in its two parts; the error box has no place here.
        const LauncherConfig config;
        clock.Mark("configuration read (`LauncherConfig`: its path, `Force`, `PID`, `VID`)", LACKS_STEP);
        if (config.IsDeviceAttached()) {
            clock.Mark("device enumeration and match (`IsDeviceAttached`, setupapi bound at its first call)",
                       LACKS_STEP);
            WaitCursor waitCursor;
            clock.Mark("wait cursor (`WaitCursor`)", LACKS_STEP);
            // LaunchOrInstall, its two ways apart.
            InstalledApp app;
            if (app.IsInstalled()) {
                clock.Mark("registry lookup (`InstalledApp::IsInstalled`)", TAKES_STEP_TOO);
                // The drive sets AppVersion, and the installed application is as new: started.
                IsUpgradeDue(app.GetAppPath());
                clock.Mark("version read (`IsUpgradeDue`: `AppVersion`, the installed program's version resource, "
                           "version.dll bound at its first call)",
                           LACKS_STEP);
                app.LaunchApp(RunLogHoldLeftMs());
                clock.Mark("launch through the shell, and the application given the rest of the log's hold to be ready "
                           "for its user (`InstalledApp::LaunchApp`)",
                           TAKES_STEP_TOO);
                EndRunLog(0);
                clock.Mark("the run's log written, its last line, closed (`EndRunLog`: the header collected, the "
                           "user's folder with shell32 bound at its first call, the file, the oldest removed)",
                           LACKS_STEP);
                launched = true;
            } else {
                RunSplash(showCommand);
            }
        }
    }
    if (!launched) {
        EndRunLog(0);
    }
    InstanceMutex.reset();
    OleUninitialize();

    if (launched) {
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        clock.Write((std::wstring(self) + L".steps").c_str());
    }
    return 0;
}
