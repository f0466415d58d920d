#include "app/LaunchOrInstall.h"

#include "app/AppUpgrade.h"
#include "app/RunLines.h"
#include "app/RunLog.h"
#include "common/RunLine.h"
#include "common/TextRules.h"
#include "config/CurrentLanguage.h"
#include "config/InstalledApp.h"
#include "config/LauncherConfig.h"
#include "launch/InstallerCommand.h"
#include "launch/RunningProgram.h"
#include "splash/SplashWindow.h"

namespace {

// The drive's text for a failed installation, in the user's language; a drive without one
// shows nothing.
void TellInstallationFailed()
{
    const LauncherConfig config;
    const std::wstring language = GetCurrentLanguage();
    const std::wstring text = config.GetInstallErrorText(language);
    if (text.empty()) {
        WriteRunLine(L"start.exe: [InstallError] has no text for the language " + language + L": no box\n");
    } else {
        const std::wstring caption = config.GetAppName();
        WriteRunLine(BoxLine(L"[InstallError]", language, caption, text));
        WriteHeldRunLog();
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
    PackedVersion installedVersion = 0;
    const bool upgrade = installed && IsUpgradeDue(app.GetAppPath(), &installedVersion);
    // An installer meets the files of a running application in use: it asks for a restart, or
    // leaves old and new files mixed. The application runs as on every start meanwhile.
    if (upgrade && IsRunningInSession(app.GetAppPath())) {
        WriteRunLine(L"start.exe: the installed application runs: the upgrade waits for a start at which it does not "
                     L"run\n");
        NoteRunOutcome(L"the upgrade waits: the application runs");
        app.LaunchApp(RunLogHoldLeftMs());
    } else if (installed && !upgrade) {
        // The held log is written once the application is ready for its user (within the hold),
        // so that writing it takes nothing from the application's start.
        app.LaunchApp(RunLogHoldLeftMs());
    } else {
        // An older application than the drive's is upgraded as it would be installed.
        RunSplash(showCommand, installed, installedVersion);
    }
}

void RunSplash(int showCommand, bool upgrade, PackedVersion upgradeFrom)
{
    SplashWindow splash;
    const HWND window = splash.CreateSplash();
    if (window == nullptr) {
        WriteRunLine(L"start.exe: the splash window cannot be made, error " + DecimalText(GetLastError()) +
                     L": nothing is installed\n");
        NoteRunOutcome(L"the splash window could not be made");
        // Nothing is installed without the splash; an installed application still starts.
        if (upgrade) {
            InstalledApp().LaunchApp();
        }
        return;
    }
    ShowWindow(window, showCommand);
    InstallWork work{&splash};
    work.upgrade = upgrade;
    work.upgradeFrom = upgradeFrom;
    splash.RunMessageLoop(InstallWorker, &work);
    // The splash is closed by now: the box is not hidden under it.
    if (work.failureToTell) {
        TellInstallationFailed();
    }
}

DWORD WINAPI InstallWorker(LPVOID parameter)
{
    auto* work = static_cast<InstallWork*>(parameter);
    // The splash shows: the log is written now, on this thread, while the main one paints the
    // splash's first frame.
    WriteHeldRunLog();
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
        const bool installed = app.IsInstalled();
        // An upgrade that did not happen leaves the older application, which is started all the same.
        const bool stillOlder = work->upgrade && TellUpgradeOutcome(app, run, work->upgradeFrom);
        NoteRunOutcome(InstallerOutcome(run, work->upgrade, installed, stillOlder).c_str());
        // Two copies of a camera program would fight for the camera.
        if (installed && IsRunningInSession(app.GetAppPath())) {
            WriteRunLine(L"start.exe: the installation started the application, which still runs: "
                         L"it is not started again\n");
            NoteRunOutcome(L"the installation started the application");
        } else {
            app.LaunchApp();
        }
        work->failureToTell = !installed && IsFailureToTell(run);
    }
    work->splash->ReportWorkDone();
    return 0;
}
