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
#include "launch/SignatureRule.h"
#include "launch/WindowsVersion.h"

#include <windows.h>

// Windows Vista's "The requested operation requires elevation"; MinGW's headers lack it.
#ifndef ERROR_ELEVATION_REQUIRED
#define ERROR_ELEVATION_REQUIRED 740L
#endif

namespace {

ULONGLONG Ticks(const FILETIME& time)
{
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

} // namespace

StoredApplication LookAtStoredApplication()
{
    StoredApplication application;
    AppPathFacts facts;
    application.path = LookUpAppPath(nullptr, &facts);
    application.stored = facts.stored;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY, 0,
                      KEY_QUERY_VALUE | (facts.in64BitView ? KEY_WOW64_64KEY : KEY_WOW64_32KEY), &opened) == ERROR_SUCCESS) {
        const UniqueRegKey key(opened);
        FILETIME written = {};
        if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, &written) == ERROR_SUCCESS) {
            application.keyWritten = Ticks(written);
        }
    }
    // The directory entry alone: the file itself is not opened.
    WIN32_FIND_DATAW entry = {};
    UniqueFindHandle found(application.path.empty() ? INVALID_HANDLE_VALUE
                                                    : FindFirstFileW(application.path.c_str(), &entry));
    if (found) {
        application.lastWrite = Ticks(entry.ftLastWriteTime);
        application.size = (static_cast<ULONGLONG>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
    }
    return application;
}

namespace {

// The installer's first bytes, up to INSTALLER_HEAD_BYTES into head: the drive's bytes are hostile,
// and no more of them are read than its kind is judged on. False when the file cannot be opened
// or read: its start then says why, as for any installer.
bool ReadInstallerHead(const std::wstring& path, BYTE* head, DWORD* read)
{
    const UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && ReadFile(file.get(), head, static_cast<DWORD>(INSTALLER_HEAD_BYTES), read, nullptr);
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
    // On every drive: a package named .exe is no program that the shell can start, and a program
    // named .msi no package. A signed launcher also follows no other name, read or not.
    BYTE head[INSTALLER_HEAD_BYTES];
    DWORD headSize = 0;
    const bool headRead = ReadInstallerHead(installer.GetPath(), head, &headSize);
    const InstallerKind kind = JudgeInstallerKind(installer.GetPath(), head, headSize);
    if ((headRead && kind == InstallerKind::OtherContent) ||
        (kind == InstallerKind::OtherName && signature.IsLauncherSigned())) {
        const std::wstring line = RefusedKindLine(kind, installer.GetPath(), ContentKind(head, headSize));
        WriteRunLine(line);
        InstallerRun refused;
        refused.refusedFor = RefusalWords(line, installer.GetPath());
        refused.report.error = KindRefusal(kind, installer.GetPath());
        return refused;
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
    InstallationJob job([before] { return StoredByInstallationNow(before, LookAtStoredApplication()); });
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
