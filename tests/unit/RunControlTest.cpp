#include "DebugOutputCapture.h"
#include "ScratchFolder.h"
#include "SeamReplaced.h"
#include "StandInProgram.h"

#include "app/AppUpgrade.h"
#include "app/InstanceGuard.h"
#include "app/LaunchOrInstall.h"
#include "common/ModuleInstance.h"
#include "common/ProgramFolder.h"
#include "config/InstalledApp.h"
#include "launch/ProcessLauncher.h"
#include "launch/RunningProgram.h"
#include "splash/SplashWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(IsAlreadyRunning, AnswersByTheMutexAloneAndOtherwiseGoesOn)
{
    const struct {
        const char* name;
        bool mutexFirst;
        bool eventFirst;
        bool running;
        bool holdsMutex;
    } cases[] = {
        {"only_copy", false, false, false, true},
        {"another_copy", true, false, true, true},
        // The name is taken by another kind of object: creation fails, and the run goes on.
        {"name_taken_by_an_event", false, true, false, false},
    };
    for (const auto& c : cases) {
        // Stands for the other copy and holds the name until the end of the round.
        UniqueKernelHandle earlier(c.mutexFirst  ? CreateMutexW(nullptr, FALSE, L"STARTTOLVA$")
                                   : c.eventFirst ? CreateEventW(nullptr, TRUE, FALSE, L"STARTTOLVA$")
                                                  : nullptr);
        EXPECT_EQ(c.running, IsAlreadyRunning()) << c.name;
        // Opening a mutex that already exists also gives a handle, so another_copy holds one
        // although the answer is that a copy runs. Only a name taken by an event leaves none.
        EXPECT_EQ(c.holdsMutex, static_cast<bool>(InstanceMutex)) << c.name;
        // The handle is global and would keep the name in existence, and the next round would then
        // meet it as an earlier copy.
        InstanceMutex.reset();
    }
}

// The worker on a launcher whose folder is a scratch folder: the module that ProgramFolder
// names is a program loaded from there.
class InstallWorkerTest : public testing::Test {
protected:
    // Clears what an earlier run may have stored, then makes the scratch folder the launcher's
    // folder. The keys are the real ones, so an application path stored on this machine is lost,
    // and the tests need the right to write to HKEY_LOCAL_MACHINE.
    void SetUp() override
    {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY);
        ForgetUpgrade();
        const StandInProgram launcher(folder, L"start.exe");
        // Loads the program as a module, without starting it as a process, just to have a handle
        // whose file lies in the scratch folder.
        module = LoadLibraryW(launcher.Path().c_str());
        ASSERT_NE(nullptr, module);
        ModuleInstance = module;
        ASSERT_EQ(folder.Path() + L"\\", ProgramFolder());
    }
    void TearDown() override
    {
        // Set back before the module is freed, so that ModuleInstance does not name a module that
        // is gone.
        ModuleInstance = GetModuleHandleW(nullptr);
        FreeLibrary(module);
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY);
        ForgetUpgrade();
    }
    // The note of an upgrade that left the application old lies under the current user, apart from
    // the application's path under HKEY_LOCAL_MACHINE.
    static void ForgetUpgrade() { RegDeleteTreeW(HKEY_CURRENT_USER, APP_REGISTRY_KEY); }
    // Stores the path as an installer would. A failed ASSERT leaves just this function, so the
    // calling test goes on after it.
    static void StoreAppPath(const std::wstring& path)
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY, 0, nullptr, 0, KEY_WRITE,
                                                 nullptr, &key, nullptr));
        // The size is in bytes and includes the terminating null, as REG_SZ asks: a path of 20
        // characters is stored as 42 bytes.
        RegSetValueExW(key, APP_REGISTRY_VALUE, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }

    ScratchFolder folder;
    HMODULE module = nullptr;
};

BOOL WINAPI DeclinedShellExecute(SHELLEXECUTEINFOW*)
{
    SetLastError(ERROR_CANCELLED);
    return FALSE;
}

TEST_F(InstallWorkerTest, LooksAgainBeforeInstallingThenStartsTheApplicationOrTellsOfAFailure)
{
    const struct {
        const char* name;
        bool storedMeanwhile;  // after the main thread found nothing, before the worker looks
        const char* installer;  // the stand-in installer's settings; it stores the path unless told
        bool declined;          // the user declines to raise the installer's rights
        std::size_t installerRuns;
        std::size_t appRuns;
        bool failureToTell;
    } cases[] = {
        {"not_installed", false, "", false, 1, 1, false},
        {"stored_meanwhile", true, "", false, 0, 1, false},
        {"installer_fails", false, "exit=1\r\nnostore", false, 1, 0, true},
        {"installer_ends_with_0_storing_nothing", false, "nostore", false, 1, 0, true},
        {"user_declines_elevation", false, "", true, 0, 0, false},
    };
    const auto realShellExecute = ShellExecuteForLaunch;
    int index = 0;
    for (const auto& c : cases) {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY);
        // Each round gets file names of its own, app1.exe and setup1.exe, then app2.exe and
        // setup2.exe, so that runs are counted for that round alone.
        const std::wstring n = std::to_wstring(++index);
        const StandInProgram app(folder, L"app" + n + L".exe");
        const std::string appPath(app.Path().begin(), app.Path().end());
        const std::string settings = c.installer;
        // An installer stores the application's path unless its settings say nostore. That path is
        // how the worker finds out whether the installation worked.
        const bool stores = settings.find("nostore") == std::string::npos;
        const StandInProgram setup(folder, L"setup" + n + L".exe", settings + (stores ? "\r\nstore=" + appPath : "") + "\r\n");
        // Names this round's installer and its parameter for the worker.
        folder.WriteUtf16(L"TolvaDevice.Inf", L"[Device]\r\nCmdName=setup" + n + L".exe\r\nCmdParam=/S\r\n");
        if (c.storedMeanwhile) {
            StoreAppPath(app.Path());
        }
        ShellExecuteForLaunch = c.declined ? DeclinedShellExecute : realShellExecute;

        SplashWindow splash;
        InstallWork work{&splash};
        EXPECT_EQ(0u, InstallWorker(&work)) << c.name;
        ShellExecuteForLaunch = realShellExecute;
        const auto installs = setup.Runs();
        ASSERT_EQ(c.installerRuns, installs.size()) << c.name;
        if (!installs.empty()) {
            EXPECT_EQ("/S", installs[0].at("arg1")) << c.name;
        }
        if (c.appRuns == 0) {
            // Nothing is expected to start, so there is no run to wait for; the half second lets a
            // wrongly started application record itself before the count.
            Sleep(500);
        }
        const auto runs = app.WaitForRuns(c.appRuns);
        ASSERT_EQ(c.appRuns, runs.size()) << c.name;
        if (!runs.empty()) {
            // Launcher and application share the scratch folder here, so the first letter of the
            // application's path is also the launcher's drive.
            EXPECT_EQ("/DEVICE:" + appPath.substr(0, 1) + ":\\", runs[0].at("arg1")) << c.name;
        }
        EXPECT_EQ(c.failureToTell, work.failureToTell.load()) << c.name;
    }
}

// An installer whose content is not what its name says, on a drive that is not signed: the shell
// would fail to start it and the launcher would have nothing to tell. It is not started, the
// failure is told, and the line names what the file is.
TEST_F(InstallWorkerTest, AnInstallerThatIsNotWhatItsNameSaysIsNotStarted)
{
    const ScratchFolder appFolder;
    // A compound file's signature, with which a Windows Installer package begins.
    const std::string package = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + std::string(504, '\0');
    const struct {
        const char* name;
        const wchar_t* cmdName;
        std::string content;  // empty: the stand-in program
        const char* line;  // null: started
    } cases[] = {
        {"package_named_exe", L"setup.exe", package,
         "is a Windows Installer package, not a Windows program as its name says: it is not run"},
        {"program_named_msi", L"setup.msi", "",
         "is a Windows program, not a Windows Installer package as its name says: it is not run"},
        {"text_named_exe", L"setup.exe", "MZ, and no more", "is not a Windows program as its name says: it is not run"},
        // Only a signed launcher keeps to the two names: an unsigned one starts what the drive names.
        {"program_named_com", L"setup.com", "", nullptr},
    };
    for (const auto& c : cases) {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY);
        const StandInProgram app(appFolder, L"app.exe");
        const std::string appPath(app.Path().begin(), app.Path().end());
        const StandInProgram setup(folder, c.cmdName, "store=" + appPath + "\r\n");
        if (!c.content.empty()) {
            folder.Write(c.cmdName, c.content);
        }
        folder.WriteUtf16(L"TolvaDevice.Inf", L"[Device]\r\nCmdName=" + std::wstring(c.cmdName) + L"\r\n");
        DebugOutputCapture debugger;
        SplashWindow splash;
        InstallWork work{&splash};
        EXPECT_EQ(0u, InstallWorker(&work)) << c.name;
        if (c.line == nullptr) {
            EXPECT_EQ(1u, setup.Runs().size()) << c.name;
            EXPECT_EQ(1u, app.WaitForRuns(1).size()) << c.name;
            EXPECT_FALSE(work.failureToTell.load()) << c.name;
            continue;
        }
        EXPECT_TRUE(work.failureToTell.load()) << c.name << ": the drive's [InstallError] box";
        EXPECT_EQ(0u, setup.Runs().size()) << c.name;
        EXPECT_FALSE(InstalledApp().IsInstalled()) << c.name;
        const std::wstring path = folder.Path() + L"\\" + c.cmdName;
        const std::string expected = "start.exe: the installer " + std::string(path.begin(), path.end()) + " " + c.line + "\n";
        const auto seen = [&debugger, &expected] {
            const std::vector<std::string> lines = debugger.Lines();
            return std::find(lines.begin(), lines.end(), expected) != lines.end();
        };
        for (int waited = 0; waited < 2000 && !seen(); waited += 50) {
            Sleep(50);
        }
        EXPECT_TRUE(seen()) << c.name << ": " << expected;
    }
}

// The shell as it answers a user who declines to raise the installer's rights; the application,
// which needs none, it starts as ever.
decltype(ShellExecuteForLaunch) realShellExecute = nullptr;
// Tells the two starts apart by their parameters: the application gets /DEVICE: and goes to the
// real shell, the installer does not and is declined. lpParameters may be null and is then read as
// empty text.
BOOL WINAPI DeclinedForTheInstaller(SHELLEXECUTEINFOW* info)
{
    const std::wstring parameters = info->lpParameters != nullptr ? info->lpParameters : L"";
    return parameters.find(L"/DEVICE:") != std::wstring::npos ? realShellExecute(info) : DeclinedShellExecute(info);
}

TEST_F(InstallWorkerTest, UpgradesAnOlderApplicationAndStartsTheOldOneWhenTheUpgradeDoesNotHappen)
{
    const struct {
        const char* name;
        const char* installer;  // the stand-in installer's settings; "upgrade" puts version 2 over the application
        bool declined;          // the user declines to raise the installer's rights
        std::size_t installerRuns;
        const char* startedVersion;  // of the application started once; null: none started
        bool failureToTell;
        // The next start runs the installer again; an upgrade that cannot succeed is not repeated.
        bool triedAgain;
    } cases[] = {
        {"upgraded", "upgrade", false, 1, "2.0.0.0", false, false},
        {"installer_fails", "exit=1", false, 1, "1.0.0.0", false, true},
        {"installer_ends_with_0_leaving_it_old", "", false, 1, "1.0.0.0", false, false},
        {"user_declines_elevation", "", true, 0, "1.0.0.0", false, true},
        // Only when nothing usable is stored any more does the user hear of the failure.
        {"installer_fails_storing_a_missing_file", "exit=1\r\nstore=gone", false, 1, nullptr, true, false},
    };
    realShellExecute = ShellExecuteForLaunch;
    // The application's folder of its own: what runs from there is the application's, not the installation's.
    const ScratchFolder appFolder;
    int index = 0;
    for (const auto& c : cases) {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY);
        ForgetUpgrade();
        const std::wstring n = std::to_wstring(++index);
        const StandInProgram app(appFolder, L"old" + n + L".exe", "", L"standin-v1.exe");
        const StandInProgram newer(folder, L"new" + n + L".exe", "", L"standin-v2.exe");
        const std::string appPath(app.Path().begin(), app.Path().end());
        const std::string newerPath(newer.Path().begin(), newer.Path().end());
        std::string settings = c.installer;
        if (settings == "upgrade") {
            settings = "install=" + newerPath + ">" + appPath + "\r\nstore=" + appPath;
        } else if (settings.find("store=gone") != std::string::npos) {
            settings.replace(settings.find("gone"), 4, appPath + ".gone.exe");
        }
        const StandInProgram setup(folder, L"setup" + n + L".exe", settings + "\r\n");
        folder.WriteUtf16(L"TolvaDevice.Inf",
                          L"[Device]\r\nCmdName=setup" + n + L".exe\r\nCmdParam=/S\r\nAppVersion=2.0\r\n");
        StoreAppPath(app.Path());

        SplashWindow splash;
        InstallWork work{&splash};
        work.upgrade = true;
        ASSERT_TRUE(IsUpgradeDue(app.Path(), &work.upgradeFrom)) << c.name;
        EXPECT_EQ(0x0001000000000000ULL, work.upgradeFrom) << c.name << ": the version it runs over";
        {
            const SeamReplaced<decltype(ShellExecuteForLaunch)> shell(
                ShellExecuteForLaunch, c.declined ? DeclinedForTheInstaller : realShellExecute);
            EXPECT_EQ(0u, InstallWorker(&work)) << c.name;
        }
        EXPECT_EQ(c.installerRuns, setup.Runs().size()) << c.name;
        const std::size_t starts = c.startedVersion != nullptr ? 1 : 0;
        if (starts == 0) {
            Sleep(500);
        }
        const auto runs = app.WaitForRuns(starts);
        ASSERT_EQ(starts, runs.size()) << c.name;
        if (starts != 0) {
            EXPECT_EQ(c.startedVersion, runs[0].at("version")) << c.name;
            EXPECT_EQ("/DEVICE:" + appPath.substr(0, 1) + ":\\", runs[0].at("arg1")) << c.name;
        }
        EXPECT_EQ(c.failureToTell, work.failureToTell.load()) << c.name;
        InstalledApp after;
        if (after.IsInstalled()) {
            EXPECT_EQ(c.triedAgain, IsUpgradeDue(after.GetAppPath())) << c.name;
        }
    }
}

TEST_F(InstallWorkerTest, AnUpgradeThatCannotSucceedIsTriedAgainOnlyForANewAppVersion)
{
    const ScratchFolder appFolder;
    const StandInProgram app(appFolder, L"old.exe", "", L"standin-v1.exe");
    const StandInProgram setup(folder, L"setup.exe", "\r\n");
    const auto config = [this](const wchar_t* version) {
        folder.WriteUtf16(L"TolvaDevice.Inf",
                          L"[Device]\r\nCmdName=setup.exe\r\nCmdParam=/S\r\nAppVersion=" + std::wstring(version) + L"\r\n");
    };
    config(L"2.0");
    StoreAppPath(app.Path());
    SplashWindow splash;
    InstallWork work{&splash};
    work.upgrade = true;
    ASSERT_TRUE(IsUpgradeDue(app.Path(), &work.upgradeFrom));
    EXPECT_EQ(0u, InstallWorker(&work));
    ASSERT_EQ(1u, setup.Runs().size());
    // Remembered with the day, which the next start tells in one line instead of the decision's.
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    const std::wstring stored = RememberedUpgradeText(work.upgradeFrom, 0x0002000000000000ULL, now);
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, APP_REGISTRY_KEY, 0, KEY_QUERY_VALUE, &key));
    wchar_t value[64] = {};
    DWORD size = sizeof(value) - sizeof(wchar_t);
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, UPGRADE_LEFT_OLDER_VALUE, nullptr, nullptr,
                                              reinterpret_cast<BYTE*>(value), &size));
    RegCloseKey(key);
    EXPECT_EQ(stored, value);
    {
        DebugOutputCapture debugger;
        EXPECT_FALSE(IsUpgradeDue(app.Path())) << "the same pair";
        const std::string day(stored.end() - 10, stored.end());
        const std::string expected = "start.exe: the upgrade to 2.0.0.0 left version 1.0.0.0 on " + day +
                                     " (HKCU\\Software\\Vexmor\\Plurivo Tolva\\2.0 UpgradeLeftOlder): it is not tried "
                                     "again until the drive's AppVersion or the installed version changes: the "
                                     "installed application is started\n";
        for (int waited = 0; waited < 2000 && debugger.Lines().empty(); waited += 50) {
            Sleep(50);
        }
        Sleep(100);
        EXPECT_EQ(std::vector<std::string>{expected}, debugger.Lines()) << "that line alone";
    }
    config(L"2.1");
    EXPECT_TRUE(IsUpgradeDue(app.Path())) << "a new AppVersion";
    // Pairs stored by hand: what counts is the pair, not that something is stored; the pair alone,
    // as earlier releases stored it, is read too.
    const auto storeByHand = [](const std::wstring& pair) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, APP_REGISTRY_KEY, 0, KEY_SET_VALUE, &key));
        RegSetValueExW(key, UPGRADE_LEFT_OLDER_VALUE, 0, REG_SZ, reinterpret_cast<const BYTE*>(pair.c_str()),
                       static_cast<DWORD>((pair.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    };
    config(L"2.0");
    storeByHand(L"1.0.0.0 1.5.0.0");
    EXPECT_TRUE(IsUpgradeDue(app.Path())) << "another pair";
    storeByHand(L"1.0.0.0 2.0.0.0");
    EXPECT_FALSE(IsUpgradeDue(app.Path())) << "the pair alone";
    app.WaitForRuns(1);
}

// An installer would meet the running application's files in use: the upgrade waits for a start
// at which the application does not run, and the application is started as on every start.
TEST_F(InstallWorkerTest, NoUpgradeUnderARunningApplication)
{
    const ScratchFolder appFolder;
    const ScratchFolder release;
    const std::wstring released = release.File(L"release");
    // Every copy of this application runs until the release file exists, so one file ends all
    // copies that are running.
    const StandInProgram app(appFolder, L"app.exe", "hold=" + std::string(released.begin(), released.end()) + "\r\n",
                             L"standin-v1.exe");
    const StandInProgram setup(folder, L"setup.exe", "\r\n");
    folder.WriteUtf16(L"TolvaDevice.Inf", L"[Device]\r\nCmdName=setup.exe\r\nCmdParam=/S\r\nAppVersion=2.0\r\n");
    StoreAppPath(app.Path());
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started = {};
    // CreateProcessW may write into the command line, so it is given a buffer of its own and not a
    // constant text.
    std::wstring commandLine = L"\"" + app.Path() + L"\"";
    ASSERT_TRUE(CreateProcessW(app.Path().c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &started));
    UniqueKernelHandle running(started.hProcess);
    UniqueKernelHandle thread(started.hThread);
    // The first run must be recorded before the launcher starts, so that the launcher's own start
    // is surely the second record.
    ASSERT_EQ(1u, app.WaitForRuns(1).size());

    LaunchOrInstall(SW_HIDE);
    const auto runs = app.WaitForRuns(2);
    ASSERT_EQ(2u, runs.size()) << "started with the drive";
    // The first run was started by the test without a drive; the second is the launcher's and must
    // carry it.
    EXPECT_EQ("/DEVICE:" + std::string(1, static_cast<char>(app.Path()[0])) + ":\\", runs[1].at("arg1"));
    EXPECT_EQ(0u, setup.Runs().size()) << "no installer while it runs";

    release.Write(L"release", "");
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(running.get(), 20000));
    // The handle covers only the copy that the test started. The launcher's copy is watched by its
    // path, for 100 tries of 100 ms, because an upgrade is held back while either runs.
    for (int i = 0; i < 100 && IsRunningInSession(app.Path()); ++i) {
        Sleep(100);
    }
    // Without the file, an application started from here on holds again until it is written once
    // more at the end.
    DeleteFileW(released.c_str());
    LaunchOrInstall(SW_HIDE);
    EXPECT_EQ(1u, setup.WaitForRuns(1).size()) << "the next start after it ended upgrades";
    release.Write(L"release", "");
}

TEST(ReadFileVersion, ReadsTheFixedFileVersionAsDataOrSaysWhyNot)
{
    ScratchFolder folder;
    const StandInProgram versioned(folder, L"versioned.exe", "", L"standin-v3.exe");
    const StandInProgram plain(folder, L"plain.exe");
    folder.Write(L"text.exe", "not a program");
    const FileVersionRead v3 = ReadFileVersion(versioned.Path());
    EXPECT_TRUE(v3.read);
    EXPECT_EQ(0x0003000000000000ULL, v3.version);
    // Read as data: the program did not run.
    EXPECT_TRUE(versioned.Runs().empty());

    // Three ways to have no version: a program that carries none, a file that is not a program,
    // and no file at all. None may pass for version 0, so read is false and an error is given.
    for (const std::wstring& name : {std::wstring(L"plain.exe"), std::wstring(L"text.exe"), std::wstring(L"none.exe")}) {
        const FileVersionRead none = ReadFileVersion(folder.File(name));
        EXPECT_FALSE(none.read) << std::string(name.begin(), name.end());
        EXPECT_NE(static_cast<DWORD>(ERROR_SUCCESS), none.error) << std::string(name.begin(), name.end());
    }
}

} // namespace
