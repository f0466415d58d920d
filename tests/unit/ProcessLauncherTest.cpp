#include "ScratchFolder.h"
#include "SeamReplaced.h"
#include "StandInProgram.h"

#include "common/UniqueHandle.h"
#include "launch/InstallationJob.h"
#include "launch/InstallerCommand.h"
#include "launch/ProcessLauncher.h"
#include "launch/RunningProgram.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Cuts each character to one byte, which keeps ASCII text as it is; names and paths used here must
// therefore be ASCII.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Presses OK on every message box that this process shows while it lives, and counts them:
// a box nobody answers would hold the launch for good.
class BoxAnswerer {
public:
    // The thread runs from the moment its member is initialised, before the constructor's body is
    // reached.
    BoxAnswerer()
        : thread([this] {
              while (!stop) {
                  HWND box = FindWindowW(L"#32770", nullptr);
                  DWORD process = 0;
                  GetWindowThreadProcessId(box, &process);
                  // The class name is shared by dialogs of every program, so the box must also
                  // belong to this process and be visible before it is answered and counted.
                  if (box != nullptr && process == GetCurrentProcessId() && IsWindowVisible(box)) {
                      ++answered;
                      PostMessageW(box, WM_COMMAND, IDOK, 0);
                      // Gives the box time to close, so that the next look does not find it again
                      // and count it twice.
                      Sleep(200);
                  }
                  Sleep(20);
              }
          })
    {
    }
    // The thread must be joined before its member is destroyed, since destroying a joinable
    // std::thread ends the whole program.
    ~BoxAnswerer()
    {
        stop = true;
        thread.join();
    }
    int Answered() const { return answered; }

private:
    // The two atomics stand before the thread on purpose: members are initialised in this order,
    // and the thread reads them as soon as it starts.
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::thread thread;
};

// GoogleTest makes a new fixture object for each test, so no test sees the files or run records of
// another.
class ProcessLauncherTest : public testing::Test {
protected:
    ScratchFolder folder;
};

TEST_F(ProcessLauncherTest, ProgramsReadTheirArgumentsAfterTheirOwnName)
{
    const struct {
        const char* name;
        bool throughShell;
        const wchar_t* parameters;
        std::vector<std::string> arguments;
        bool commandLineIsTheQuotedPath;
    } cases[] = {
        {"create_process", false, L"/S", {"/S"}, false},
        {"create_process_two_switches", false, L"/S /NCRC", {"/S", "/NCRC"}, false},
        {"create_process_no_parameters", false, L"", {}, true},
        {"shell", true, L"/S", {"/S"}, false},
        {"shell_no_parameters", true, L"", {}, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        // A blank in the name: only a quoted path keeps it one word.
        const StandInProgram program(folder, L"Tolva Setup " + std::to_wstring(++index) + L".exe");
        ProcessLauncher launcher(program.Path().c_str(), c.parameters);
        launcher.SetHidden(true);
        // Without the wait the run's record could still be missing when it is read below.
        launcher.SetWait(true);
        ASSERT_TRUE(c.throughShell ? launcher.LaunchWithShell() : launcher.LaunchWithCreateProcess()) << c.name;

        const auto runs = program.Runs();
        ASSERT_EQ(1u, runs.size()) << c.name << ": waited for, so recorded by now";
        const auto& run = runs[0];
        // The program's own name is counted too: /S /NCRC gives an argc of 3, with the switches in
        // arg1 and arg2.
        EXPECT_EQ(std::to_string(c.arguments.size() + 1), run.at("argc")) << c.name << ": " << run.at("cmdline");
        for (std::size_t i = 0; i < c.arguments.size(); ++i) {
            EXPECT_EQ(c.arguments[i], run.at("arg" + std::to_string(i + 1))) << c.name;
        }
        // The shell puts the command line together itself, so its exact text is compared only
        // where the launcher wrote it.
        if (!c.throughShell) {
            const std::string quoted = "\"" + Narrow(program.Path()) + "\"";
            EXPECT_EQ(c.commandLineIsTheQuotedPath ? quoted : quoted + " " + Narrow(c.parameters), run.at("cmdline"))
                << c.name;
        }
    }
}

TEST_F(ProcessLauncherTest, WaitsForTheProgramToEnd)
{
    for (bool throughShell : {false, true}) {
        const StandInProgram program(folder, throughShell ? L"shell.exe" : L"created.exe", "sleep=700\r\n");
        ProcessLauncher launcher(program.Path().c_str(), L"/S");
        launcher.SetHidden(true);
        launcher.SetWait(true);
        // Taken just before the launch. The difference of two unsigned tick counts stays right
        // even if the counter wraps to 0 in between.
        const DWORD start = GetTickCount();
        ASSERT_TRUE(throughShell ? launcher.LaunchWithShell() : launcher.LaunchWithCreateProcess());
        EXPECT_GE(GetTickCount() - start, 700u) << "through the shell: " << throughShell;
        EXPECT_EQ(1u, program.Runs().size());
    }
}

// The stand-in's window, once it shows (at most a minute: a program starts slowly where Wine is
// emulated), closed.
void CloseStandInWindow()
{
    // 600 tries of 100 ms make up the minute. If the window never shows, the function returns
    // without a failure of its own.
    for (int i = 0; i < 600; ++i) {
        const HWND window = FindWindowW(L"TolvaStandIn", nullptr);
        if (window != nullptr) {
            PostMessageW(window, WM_CLOSE, 0, 0);
            // Posting WM_CLOSE does not wait for the window to go. A window still there would be
            // found by the next case, which may expect none.
            while (FindWindowW(L"TolvaStandIn", nullptr) == window) {
                Sleep(20);
            }
            break;
        }
        Sleep(100);
    }
}

TEST_F(ProcessLauncherTest, ThroughTheShellAProgramIsGivenTheTimeAskedForToBeReady)
{
    const struct {
        const wchar_t* name;
        // Its window shows and waits for the user after the sleep.
        const char* settings;
        // The time given to SetReadyWait, then the bounds in milliseconds for how long the launch
        // may take. For slow.exe the lower bound is 280 and not 300, because GetTickCount moves in
        // coarse steps.
        DWORD readyWait;
        DWORD tookAtLeast;
        DWORD tookBelow;
        bool windowYetToCome;
    } cases[] = {
        // Ready once it waits for the user, not when the time is over. (Wine tells a program ready
        // as its window is being made, and where it is emulated that can be a second before the
        // window can be found.)
        {L"ready.exe", "sleep=300\r\nwindow=ready\r\n", 60000, 300, 30000, false},
        // Where the time is over first, or none was asked for, the window is yet to come.
        {L"slow.exe", "sleep=5000\r\nwindow=ready\r\n", 300, 280, 60000, true},
        {L"unwaited.exe", "sleep=300\r\nwindow=ready\r\n", 0, 0, 60000, true},
    };
    for (const auto& c : cases) {
        const std::string name = Narrow(c.name);
        const StandInProgram program(folder, c.name, c.settings);
        ProcessLauncher launcher(program.Path().c_str(), L"");
        launcher.SetReadyWait(c.readyWait);
        const DWORD start = GetTickCount();
        ASSERT_TRUE(launcher.LaunchWithShell()) << name;
        const DWORD took = GetTickCount() - start;
        // Looked for right after the launch, before anything else can use up the time until the
        // window shows.
        if (c.windowYetToCome) {
            EXPECT_EQ(nullptr, FindWindowW(L"TolvaStandIn", nullptr)) << name << ", after " << took << " ms";
        }
        EXPECT_GE(took, c.tookAtLeast) << name;
        EXPECT_LT(took, c.tookBelow) << name;
        // The program waits for its user, so it has to be closed here before the next case looks
        // for a window of the same class.
        CloseStandInWindow();
        EXPECT_EQ(1u, program.Runs().size()) << name;
    }
}

TEST_F(ProcessLauncherTest, MissingProgramFailsAtOnceWithoutABox)
{
    // Made before the launch so that a box would be answered and counted, and not block the test.
    BoxAnswerer answerer;
    ProcessLauncher launcher(folder.File(L"missing.exe").c_str(), L"/S");
    launcher.SetHidden(true);
    launcher.SetWait(true);
    // With false the launcher tries process creation first; with true, as further down, it goes to
    // the shell at once.
    const InstallerRun run = LaunchInstaller(launcher, false);
    EXPECT_FALSE(run.started);
    EXPECT_FALSE(run.askedTheShell);
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), run.report.error) << "the error of the failed call, kept";
    EXPECT_EQ(0, answerer.Answered()) << "process creation tells nobody; only the shell shows a box";
}

// Stand in for CreateProcessW and ShellExecuteExW where Windows refuses a program: Wine never
// asks for elevation, and its shell knows no user who declines.
DWORD injectedError = 0;
// A plain function put in place of a Windows call can capture nothing, so the error to give and
// the count of calls are kept in variables of the file and set before each launch.
int creationAttempts = 0;

BOOL WINAPI RefusedCreateProcess(LPCWSTR, LPWSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID,
                                 LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION)
{
    ++creationAttempts;
    // The launcher learns the reason from GetLastError, so the error is set last, just before the
    // return.
    SetLastError(injectedError);
    return FALSE;
}

BOOL WINAPI DeclinedShellExecute(SHELLEXECUTEINFOW*)
{
    SetLastError(ERROR_CANCELLED);
    return FALSE;
}

TEST_F(ProcessLauncherTest, RefusedProcessCreationGoesThroughTheShellInTheInstallersFolder)
{
    // Two errors pass the launch on to the shell, which then really starts the program. The other
    // two end it there, and the program must not have run.
    const struct {
        const char* name;
        DWORD error;
        bool started;
    } cases[] = {
        {"elevation_required", 740, true},
        // A Windows Installer package, or any file that is not a program: the shell opens it.
        {"not_a_program", ERROR_BAD_EXE_FORMAT, true},
        {"access_denied", ERROR_ACCESS_DENIED, false},
        {"file_not_found", ERROR_FILE_NOT_FOUND, false},
    };
    // From here on process creation fails in this test, so a program that did run was started by
    // the shell.
    const SeamReplaced<decltype(CreateProcessForLaunch)> refused(CreateProcessForLaunch, RefusedCreateProcess);
    int index = 0;
    for (const auto& c : cases) {
        const StandInProgram program(folder, L"setup" + std::to_wstring(++index) + L".exe", "sleep=300\r\n");
        ProcessLauncher launcher(program.Path().c_str(), L"/S");
        launcher.SetHidden(true);
        launcher.SetWait(true);
        injectedError = c.error;
        creationAttempts = 0;
        const DWORD start = GetTickCount();
        const InstallerRun run = LaunchInstaller(launcher, false);
        EXPECT_EQ(c.started, run.started) << c.name;
        EXPECT_EQ(c.started, run.askedTheShell) << c.name;
        // Creation is tried once and not repeated after the shell was asked.
        EXPECT_EQ(1, creationAttempts) << c.name;
        const auto runs = program.Runs();
        ASSERT_EQ(c.started ? 1u : 0u, runs.size()) << c.name;
        if (c.started) {
            EXPECT_GE(GetTickCount() - start, 300u) << c.name << ": waited for";
            EXPECT_EQ("/S", runs[0].at("arg1")) << c.name;
            EXPECT_EQ("0", runs[0].at("show")) << c.name << ": hidden";
            EXPECT_EQ(Narrow(folder.Path()), runs[0].at("cwd")) << c.name << ": in the installer's own folder";
        } else {
            EXPECT_EQ(c.error, run.report.error) << c.name << ": the error of the failed creation, kept";
        }
    }
    // Creation is still refused here. The shell way must succeed without even trying it, which the
    // count of 0 shows.
    creationAttempts = 0;
    const StandInProgram program(folder, L"shell.exe");
    ProcessLauncher launcher(program.Path().c_str(), L"/S");
    launcher.SetWait(true);
    EXPECT_TRUE(LaunchInstaller(launcher, true).started);
    EXPECT_EQ(0, creationAttempts) << "the shell way creates no process itself";
    EXPECT_EQ(1u, program.Runs().size());
}

// Wherever the launcher works (the drive's root, when it is opened from Explorer), the installer
// works in its own folder, which is on its DLL search path.
TEST_F(ProcessLauncherTest, TheInstallerWorksInItsOwnFolderOnBothWays)
{
    ASSERT_TRUE(CreateDirectoryW(folder.File(L"Driver").c_str(), nullptr));
    wchar_t own[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, own);
    ASSERT_NE(folder.File(L"Driver"), std::wstring(own));
    int index = 0;
    for (bool throughShell : {false, true}) {
        const StandInProgram program(folder, L"Driver\\setup" + std::to_wstring(++index) + L".exe");
        ProcessLauncher launcher(program.Path().c_str(), L"/S");
        launcher.SetHidden(true);
        launcher.SetWait(true);
        ASSERT_TRUE(LaunchInstaller(launcher, throughShell).started) << "through the shell: " << throughShell;
        const auto runs = program.Runs();
        ASSERT_EQ(1u, runs.size());
        EXPECT_EQ(Narrow(folder.File(L"Driver")), runs[0].at("cwd")) << "through the shell: " << throughShell;
    }
}

TEST_F(ProcessLauncherTest, DeclinedElevationIsTheShellsAnswer)
{
    const SeamReplaced<decltype(ShellExecuteForLaunch)> declined(ShellExecuteForLaunch, DeclinedShellExecute);
    const StandInProgram program(folder, L"setup.exe");
    ProcessLauncher launcher(program.Path().c_str(), L"/S");
    launcher.SetWait(true);
    const InstallerRun run = LaunchInstaller(launcher, true);
    EXPECT_FALSE(run.started);
    EXPECT_TRUE(run.askedTheShell);
    EXPECT_EQ(static_cast<DWORD>(ERROR_CANCELLED), run.report.error);
    // A declined elevation is a failed start, but not one to show the user as an error.
    EXPECT_FALSE(IsFailureToTell(run)) << "the user chose";
}

// What the shell returns for a file that it cannot start is kept for the log: Wine's shell shows
// its own box, then gives ERROR_BAD_FORMAT in hInstApp, and its last error tells nothing.
TEST_F(ProcessLauncherTest, TheShellsAnswerToAFileItCannotStartIsKept)
{
    BoxAnswerer answerer;
    folder.Write(L"setup.exe", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 no program");
    ProcessLauncher launcher(folder.File(L"setup.exe").c_str(), L"/S");
    launcher.SetHidden(true);
    launcher.SetWait(true);
    const InstallerRun run = LaunchInstaller(launcher, true);
    EXPECT_FALSE(run.started);
    EXPECT_TRUE(run.askedTheShell);
    EXPECT_EQ(static_cast<DWORD>(ERROR_BAD_FORMAT), run.report.shellResult);
    EXPECT_EQ(L"start.exe: the installer did not start, error " + std::to_wstring(run.report.error) +
                  L", the shell's hInstApp 11\n",
              InstallerDebugLine(run));
}

// An installer's starter that ends at once, having started the real installer, which in turn
// starts a helper: the wait lasts until the last of them has ended.
TEST_F(ProcessLauncherTest, AJobWaitsForEveryProcessTheInstallerStarts)
{
    const StandInProgram helper(folder, L"helper.exe", "sleep=1500\r\nexit=3\r\n");
    const StandInProgram real(folder, L"real.exe", "start=" + Narrow(helper.Path()) + "\r\nsleep=300\r\n");
    const StandInProgram starter(folder, L"starter.exe", "start=" + Narrow(real.Path()) + "\r\n");
    for (bool throughShell : {false, true}) {
        InstallationJob job([] { return StoredByInstallation(); });
        ProcessLauncher launcher(starter.Path().c_str(), L"/S");
        launcher.SetHidden(true);
        launcher.SetWait(true);
        launcher.SetJob(&job);
        const DWORD start = GetTickCount();
        ASSERT_TRUE(throughShell ? launcher.LaunchWithShell() : launcher.LaunchWithCreateProcess());
        EXPECT_GE(GetTickCount() - start, 1500u) << "through the shell: " << throughShell;
        EXPECT_TRUE(launcher.GetReport().wholeTreeWatched) << "through the shell: " << throughShell;
        EXPECT_TRUE(launcher.GetReport().exitCodeKnown);
        EXPECT_EQ(0u, launcher.GetReport().exitCode) << "the starter's own exit code";
    }
    EXPECT_EQ(2u, helper.Runs().size());
}

// An installer that starts the installed application at its end: the application, which the
// user keeps open, does not hold the wait, and nothing of the job is ended.
TEST_F(ProcessLauncherTest, TheApplicationStartedByTheInstallerDoesNotHoldTheWait)
{
    ScratchFolder release;
    const std::string releaseFile = Narrow(release.File(L"release"));
    // Installed elsewhere than the installer, which lies on the camera's drive.
    ScratchFolder installed;
    const StandInProgram app(installed, L"app.exe", "hold=" + releaseFile + "\r\n");
    const StandInProgram setup(folder, L"setup.exe", "store=" + Narrow(app.Path()) + "\r\nstart=" +
                                                         Narrow(app.Path()) + "\r\n");
    InstallationJob job([&app] { return StoredByInstallation{app.Path(), 0}; });
    ProcessLauncher launcher(setup.Path().c_str(), L"/S");
    launcher.SetHidden(true);
    launcher.SetWait(true);
    launcher.SetJob(&job);
    const DWORD start = GetTickCount();
    ASSERT_TRUE(launcher.LaunchWithCreateProcess());
    EXPECT_LT(GetTickCount() - start, 15000u) << "back soon after the installer ended";
    EXPECT_TRUE(launcher.GetReport().wholeTreeWatched);
    EXPECT_TRUE(IsRunningInSession(app.Path())) << "so that it is not started a second time";
    std::wstring otherCase = app.Path();
    CharUpperBuffW(&otherCase[0], static_cast<DWORD>(otherCase.size()));
    EXPECT_TRUE(IsRunningInSession(otherCase)) << "the file system's names know no case";
    EXPECT_FALSE(IsRunningInSession(installed.File(L"other.exe")));
    ASSERT_EQ(1u, app.WaitForRuns(1).size());
    const DWORD appId = static_cast<DWORD>(std::stoul(app.Runs()[0].at("pid")));
    UniqueKernelHandle running(OpenProcess(SYNCHRONIZE, FALSE, appId));
    ASSERT_TRUE(running) << "the application still runs";
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(running.get(), 0));
    HANDLE file = CreateFileW(release.File(L"release").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(file);
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(running.get(), 20000));
    EXPECT_FALSE(IsRunningInSession(app.Path())) << "it has ended";
}

} // namespace
