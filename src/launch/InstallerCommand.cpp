#include "launch/InstallerCommand.h"

#include "common/ProgramFolder.h"
#include "common/WaitCursor.h"
#include "config/LauncherConfig.h"
#include "launch/FilePath.h"
#include "launch/ProcessLauncher.h"
#include "launch/WindowsVersion.h"

#include <windows.h>

// Windows Vista's "The requested operation requires elevation"; MinGW's headers lack it.
#ifndef ERROR_ELEVATION_REQUIRED
#define ERROR_ELEVATION_REQUIRED 740L
#endif

bool InstallerCommand::Run()
{
    WaitCursor waitCursor;
    const std::wstring folder = ProgramFolder();
    LauncherConfig config;
    const std::wstring cmdName = config.GetCmdName();
    const FilePath installer(folder.c_str(), cmdName.c_str());
    // Without a file name the path is a folder, and "opening" a folder shows a folder window
    // that the launcher would wait for in place of an installer.
    const DWORD attributes = GetFileAttributesW(installer.GetPath().c_str());
    if (cmdName.empty() || (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))) {
        return false;
    }
    const std::wstring parameters = config.GetCmdParam();

    ProcessLauncher launcher(installer.GetPath().c_str(), parameters.c_str());
    launcher.SetHidden(true);
    launcher.SetWait(true);
    // Before Vista the installer is created directly, so that it runs in its own folder.
    return LaunchInstaller(launcher, IsWindowsMajorAbove5());
}

bool LaunchInstaller(ProcessLauncher& launcher, bool throughShell)
{
    if (throughShell) {
        return launcher.LaunchWithShell();
    }
    if (launcher.LaunchWithCreateProcess()) {
        return true;
    }
    // Windows in XP compatibility mode takes this way too, but process creation cannot
    // raise an installer that asks for administrator rights; the shell can.
    return GetLastError() == ERROR_ELEVATION_REQUIRED && launcher.LaunchWithShell();
}
