#include "launch/InstallerCommand.h"

#include "common/ProgramFolder.h"
#include "common/WaitCursor.h"
#include "config/LauncherConfig.h"
#include "launch/FilePath.h"
#include "launch/ProcessLauncher.h"
#include "launch/WindowsVersion.h"

bool InstallerCommand::Run()
{
    WaitCursor waitCursor;
    const std::wstring folder = ProgramFolder();
    LauncherConfig config;
    const FilePath installer(folder.c_str(), config.GetCmdName().c_str());
    const std::wstring parameters = config.GetCmdParam();

    ProcessLauncher launcher(installer.GetPath().c_str(), parameters.c_str());
    launcher.SetHidden(true);
    launcher.SetWait(true);
    // Before Vista the installer is created directly, so that it runs in its own folder.
    return IsWindowsMajorAbove5() ? launcher.LaunchWithShell() : launcher.LaunchWithCreateProcess();
}
