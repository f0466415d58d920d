#include "ScratchFolder.h"
#include "StandInProgram.h"

#include "launch/InstallerCommand.h"
#include "launch/ProcessLauncher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Presses OK on every message box that this process shows while it lives, and counts them:
// a box nobody answers would hold the launch for good.
class BoxAnswerer {
public:
    BoxAnswerer()
        : thread([this] {
              while (!stop) {
                  HWND box = FindWindowW(L"#32770", nullptr);
                  DWORD process = 0;
                  GetWindowThreadProcessId(box, &process);
                  if (box != nullptr && process == GetCurrentProcessId() && IsWindowVisible(box)) {
                      ++answered;
                      PostMessageW(box, WM_COMMAND, IDOK, 0);
                      Sleep(200);
                  }
                  Sleep(20);
              }
          })
    {
    }
    ~BoxAnswerer()
    {
        stop = true;
        thread.join();
    }
    int Answered() const { return answered; }

private:
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::thread thread;
};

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
        launcher.SetWait(true);
        ASSERT_TRUE(c.throughShell ? launcher.LaunchWithShell() : launcher.LaunchWithCreateProcess()) << c.name;

        const auto runs = program.Runs();
        ASSERT_EQ(1u, runs.size()) << c.name << ": waited for, so recorded by now";
        const auto& run = runs[0];
        EXPECT_EQ(std::to_string(c.arguments.size() + 1), run.at("argc")) << c.name << ": " << run.at("cmdline");
        for (std::size_t i = 0; i < c.arguments.size(); ++i) {
            EXPECT_EQ(c.arguments[i], run.at("arg" + std::to_string(i + 1))) << c.name;
        }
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
        const DWORD start = GetTickCount();
        ASSERT_TRUE(throughShell ? launcher.LaunchWithShell() : launcher.LaunchWithCreateProcess());
        EXPECT_GE(GetTickCount() - start, 700u) << "through the shell: " << throughShell;
        EXPECT_EQ(1u, program.Runs().size());
    }
}

TEST_F(ProcessLauncherTest, MissingProgramFailsAtOnceWithoutABox)
{
    BoxAnswerer answerer;
    ProcessLauncher launcher(folder.File(L"missing.exe").c_str(), L"/S");
    launcher.SetHidden(true);
    launcher.SetWait(true);
    EXPECT_FALSE(LaunchInstaller(launcher, false));
    EXPECT_EQ(0, answerer.Answered()) << "process creation tells nobody; only the shell shows a box";
}

// Stands in for CreateProcessW where Windows refuses a program: Wine never asks for elevation.
DWORD injectedError = 0;
int creationAttempts = 0;

BOOL WINAPI RefusedCreateProcess(LPCWSTR, LPWSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID,
                                 LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION)
{
    ++creationAttempts;
    SetLastError(injectedError);
    return FALSE;
}

TEST_F(ProcessLauncherTest, ElevationRefusedByProcessCreationGoesThroughTheShell)
{
    const struct {
        const char* name;
        DWORD error;
        bool started;
    } cases[] = {
        {"elevation_required", 740, true},
        {"access_denied", ERROR_ACCESS_DENIED, false},
        {"file_not_found", ERROR_FILE_NOT_FOUND, false},
    };
    const auto realCreateProcess = CreateProcessForLaunch;
    CreateProcessForLaunch = RefusedCreateProcess;
    int index = 0;
    for (const auto& c : cases) {
        const StandInProgram program(folder, L"setup" + std::to_wstring(++index) + L".exe", "sleep=300\r\n");
        ProcessLauncher launcher(program.Path().c_str(), L"/S");
        launcher.SetHidden(true);
        launcher.SetWait(true);
        injectedError = c.error;
        creationAttempts = 0;
        const DWORD start = GetTickCount();
        EXPECT_EQ(c.started, LaunchInstaller(launcher, false)) << c.name;
        if (c.started) {
            EXPECT_GE(GetTickCount() - start, 300u) << c.name << ": waited for";
        }
        EXPECT_EQ(1, creationAttempts) << c.name;
        const auto runs = program.Runs();
        ASSERT_EQ(c.started ? 1u : 0u, runs.size()) << c.name;
        if (c.started) {
            EXPECT_EQ("/S", runs[0].at("arg1")) << c.name;
            EXPECT_EQ("0", runs[0].at("show")) << c.name << ": hidden";
        }
    }
    creationAttempts = 0;
    const StandInProgram program(folder, L"shell.exe");
    ProcessLauncher launcher(program.Path().c_str(), L"/S");
    launcher.SetWait(true);
    EXPECT_TRUE(LaunchInstaller(launcher, true));
    EXPECT_EQ(0, creationAttempts) << "the shell way creates no process itself";
    EXPECT_EQ(1u, program.Runs().size());
    CreateProcessForLaunch = realCreateProcess;
}

} // namespace
