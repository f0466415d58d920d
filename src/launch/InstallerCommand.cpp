#include "launch/InstallerCommand.h"

#include "common/ProgramFolder.h"
#include "common/RunLine.h"
#include "common/WaitCursor.h"
#include "common/UniqueHandle.h"
#include "config/InstalledApp.h"
#include "config/LauncherConfig.h"
#include "launch/FilePath.h"
#include "launch/InstallationJob.h"
#include "launch/InstallerSignatureCheck.h"
#include "launch/LaunchLines.h"
#include "launch/ProcessLauncher.h"
#include "launch/WindowsVersion.h"

#include <windows.h>

// Windows Vista's "The requested operation requires elevation"; MinGW's headers lack it.
#ifndef ERROR_ELEVATION_REQUIRED
#define ERROR_ELEVATION_REQUIRED 740L
#endif

namespace {

StoredApplication LookAtStoredApplication()
{
    StoredApplication application;
    AppPathFacts facts;
    application.path = LookUpAppPath(nullptr, &facts);
    application.stored = facts.stored;
    // The directory entry alone: the file itself is not opened.
    WIN32_FIND_DATAW entry = {};
    UniqueFindHandle found(application.path.empty() ? INVALID_HANDLE_VALUE
                                                    : FindFirstFileW(application.path.c_str(), &entry));
    if (found) {
        application.lastWrite =
            (static_cast<ULONGLONG>(entry.ftLastWriteTime.dwHighDateTime) << 32) | entry.ftLastWriteTime.dwLowDateTime;
        application.size = (static_cast<ULONGLONG>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
    }
    return application;
}

} // namespace

InstallerRun InstallerCommand::Run()
{
    WaitCursor waitCursor;
    const std::wstring folder = ProgramFolder();
    LauncherConfig config;
    // Lives until the installation has ended: the verified files stay unwritable until then.
    InstallerSignatureCheck signature;
    if (!signature.AllowsConfiguration(config.GetConfigPath())) {
        InstallerRun refused;
        refused.refusedFor = signature.GetRefusalWords();
        refused.report.error = signature.GetRefusal();
        return refused;
    }
    const std::wstring cmdName = config.GetCmdName();
    const FilePath installer(folder.c_str(), cmdName.c_str());
    // Without a file name the path is a folder, and "opening" a folder shows a folder window
    // that the launcher would wait for in place of an installer.
    const DWORD attributes = GetFileAttributesW(installer.GetPath().c_str());
    if (cmdName.empty() || (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))) {
        WriteRunLine(L"start.exe: CmdName names no installer file: " + installer.GetPath() + L"\n");
        InstallerRun none;
        none.refusedFor = L"CmdName names no installer file";
        none.report.error = ERROR_FILE_NOT_FOUND;
        return none;
    }
    if (!signature.AllowsInstaller(installer.GetPath())) {
        InstallerRun refused;
        refused.refusedFor = signature.GetRefusalWords();
        refused.report.error = signature.GetRefusal();
        return refused;
    }
    const std::wstring parameters = config.GetCmdParam();
    WriteRunLine(InstallerCommandLine(installer.GetPath(), parameters));

    // In an upgrade the old application is stored before anything runs: the installation is
    // judged as one that has stored nothing until it has changed what is stored.
    const StoredApplication before = LookAtStoredApplication();
    InstallationJob job([before] { return PathStoredByInstallation(before, LookAtStoredApplication()); });
    ProcessLauncher launcher(installer.GetPath().c_str(), parameters.c_str());
    launcher.SetHidden(true);
    launcher.SetWait(true);
    launcher.SetJob(&job);
    return LaunchInstaller(launcher, IsWindowsMajorAbove5());
}

InstallerRun LaunchInstaller(ProcessLauncher& launcher, bool throughShell)
{
    InstallerRun run;
    // The installer works in its own folder on both ways, as one opened from Explorer does:
    // the working folder is on its DLL search path, and the launcher's may be the drive's root.
    launcher.RunShellInOwnFolder();
    if (!throughShell) {
        WriteRunLine(InstallerWayLine(false, 0));
        run.started = launcher.LaunchWithCreateProcess();
        run.report = launcher.GetReport();
        // Windows in XP compatibility mode takes this way too, but process creation cannot
        // raise an installer that asks for administrator rights, nor open a package; the
        // shell can.
        const DWORD error = run.report.error;
        if (run.started || (error != ERROR_ELEVATION_REQUIRED && error != ERROR_BAD_EXE_FORMAT)) {
            return run;
        }
        WriteRunLine(InstallerWayLine(true, error));
    } else {
        WriteRunLine(InstallerWayLine(true, 0));
    }
    run.askedTheShell = true;
    run.started = launcher.LaunchWithShell();
    run.report = launcher.GetReport();
    return run;
}
