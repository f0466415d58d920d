#include "app/LaunchOrInstall.h"

#include "app/AppUpgrade.h"
#include "common/RunLine.h"
#include "config/CurrentLanguage.h"
#include "config/InstalledApp.h"
#include "config/LauncherConfig.h"
#include "launch/InstallerCommand.h"
#include "splash/SplashWindow.h"

namespace {

// The drive's text for a failed installation, in the user's language; a drive without one
// shows nothing.
void TellInstallationFailed()
{
    const LauncherConfig config;
    const std::wstring text = config.GetInstallErrorText(GetCurrentLanguage());
    if (!text.empty()) {
        const std::wstring caption = config.GetAppName();
        // The splash has closed, and Windows does not bring a background process's new window
        // to the front: without these flags the box would open behind the installer's last page
        // or another program, with only a flashing taskbar button to tell of it. A system-modal
        // box is an application-modal one with WS_EX_TOPMOST, as MB_TOPMOST asks; unlike that
        // flag, Wine honours it too, so the tests see the box on top.
        MessageBoxW(GetActiveWindow(), text.c_str(), caption.c_str(), MB_ICONERROR | MB_SYSTEMMODAL | MB_SETFOREGROUND);
    }
}

} // namespace

void LaunchOrInstall(int showCommand)
{
    InstalledApp app;
    const bool installed = app.IsInstalled();
    if (installed && !IsUpgradeDue(app.GetAppPath())) {
        app.LaunchApp();
    } else {
        // An older application than the drive's is upgraded as it would be installed.
        RunSplash(showCommand, installed);
    }
}

void RunSplash(int showCommand, bool upgrade)
{
    SplashWindow splash;
    const HWND window = splash.CreateSplash();
    if (window == nullptr) {
        // Nothing is installed without the splash; an installed application still starts.
        if (upgrade) {
            InstalledApp().LaunchApp();
        }
        return;
    }
    ShowWindow(window, showCommand);
    InstallWork work{&splash};
    work.upgrade = upgrade;
    splash.RunMessageLoop(InstallWorker, &work);
    // The splash is closed by now: the box is not hidden under it.
    if (work.failureToTell) {
        TellInstallationFailed();
    }
}

DWORD WINAPI InstallWorker(LPVOID parameter)
{
    auto* work = static_cast<InstallWork*>(parameter);
    InstalledApp app;
    // The application may have been installed since the main thread looked. An upgrade runs the
    // installer over the installed application, and then looks up what is stored afresh.
    if (!work->upgrade && app.IsInstalled()) {
        app.LaunchApp();
    } else {
        const InstallerRun run = InstallerCommand().Run();
        WriteRunLine(InstallerDebugLine(run));
        if (run.report.leftRunning != 0) {
            WriteRunLine(LeftRunningDebugLine(run.report.leftRunning));
        }
        // An upgrade that did not happen leaves the older application, which is started all the same.
        if (work->upgrade) {
            TellUpgradeOutcome(app);
        }
        // Two copies of a camera program would fight for the camera.
        if (run.report.applicationRunning && app.IsInstalled()) {
            WriteRunLine(L"start.exe: the installation started the application, which still runs: "
                         L"it is not started again\n");
        } else {
            app.LaunchApp();
        }
        work->failureToTell = !app.IsInstalled() && IsFailureToTell(run);
    }
    work->splash->ReportWorkDone();
    return 0;
}
