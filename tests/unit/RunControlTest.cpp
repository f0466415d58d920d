#include "ScratchFolder.h"
#include "StandInProgram.h"

#include "app/InstanceGuard.h"
#include "app/LaunchOrInstall.h"
#include "common/ModuleInstance.h"
#include "common/ProgramFolder.h"
#include "config/InstalledApp.h"
#include "launch/ProcessLauncher.h"
#include "splash/SplashWindow.h"

#include <gtest/gtest.h>

#include <string>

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
        UniqueKernelHandle earlier(c.mutexFirst  ? CreateMutexW(nullptr, FALSE, L"STARTTOLVA$")
                                   : c.eventFirst ? CreateEventW(nullptr, TRUE, FALSE, L"STARTTOLVA$")
                                                  : nullptr);
        EXPECT_EQ(c.running, IsAlreadyRunning()) << c.name;
        EXPECT_EQ(c.holdsMutex, static_cast<bool>(InstanceMutex)) << c.name;
        InstanceMutex.reset();
    }
}

// The worker on a launcher whose folder is a scratch folder: the module that ProgramFolder
// names is a program loaded from there.
class InstallWorkerTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY);
        const StandInProgram launcher(folder, L"start.exe");
        module = LoadLibraryW(launcher.Path().c_str());
        ASSERT_NE(nullptr, module);
        ModuleInstance = module;
        ASSERT_EQ(folder.Path() + L"\\", ProgramFolder());
    }
    void TearDown() override
    {
        ModuleInstance = GetModuleHandleW(nullptr);
        FreeLibrary(module);
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY);
    }
    static void StoreAppPath(const std::wstring& path)
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY, 0, nullptr, 0, KEY_WRITE,
                                                 nullptr, &key, nullptr));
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
        const std::wstring n = std::to_wstring(++index);
        const StandInProgram app(folder, L"app" + n + L".exe");
        const std::string appPath(app.Path().begin(), app.Path().end());
        const std::string settings = c.installer;
        const bool stores = settings.find("nostore") == std::string::npos;
        const StandInProgram setup(folder, L"setup" + n + L".exe", settings + (stores ? "\r\nstore=" + appPath : "") + "\r\n");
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
            Sleep(500);
        }
        const auto runs = app.WaitForRuns(c.appRuns);
        ASSERT_EQ(c.appRuns, runs.size()) << c.name;
        if (!runs.empty()) {
            EXPECT_EQ("/DEVICE:" + appPath.substr(0, 1) + ":\\", runs[0].at("arg1")) << c.name;
        }
        EXPECT_EQ(c.failureToTell, work.failureToTell.load()) << c.name;
    }
}

} // namespace
