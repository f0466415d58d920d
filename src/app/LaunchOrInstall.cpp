#include "app/LaunchOrInstall.h"

#include "config/InstalledApp.h"
#include "launch/InstallerCommand.h"
#include "splash/SplashWindow.h"

void LaunchOrInstall(int showCommand)
{
    InstalledApp app;
    if (app.IsInstalled()) {
        app.LaunchApp();
    } else {
        RunSplash(showCommand);
    }
}

void RunSplash(int showCommand)
{
    SplashWindow splash;
    const HWND window = splash.CreateSplash();
    if (window == nullptr) {
        return;
    }
    ShowWindow(window, showCommand);
    splash.RunMessageLoop(InstallWorker);
}

DWORD WINAPI InstallWorker(LPVOID splashWindow)
{
    InstalledApp app;
    // The application may have been installed since the main thread looked.
    if (!app.IsInstalled()) {
        InstallerCommand().Run();
    }
    app.LaunchApp();
    static_cast<SplashWindow*>(splashWindow)->ReportWorkDone();
    return 0;
}
