// Starting the installed application: an operation of InstalledApp.
#include "config/InstalledApp.h"

#include "common/ProgramFolder.h"
#include "launch/PathText.h"
#include "launch/ProcessLauncher.h"

void InstalledApp::LaunchApp()
{
    if (!IsInstalled()) {
        return;
    }
    const std::wstring parameters = DeviceParameterText(ProgramFolder());
    ProcessLauncher launcher(appPath.c_str(), parameters.c_str());
    launcher.LaunchWithShell();
}
