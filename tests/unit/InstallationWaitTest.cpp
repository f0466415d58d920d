// The wait for a whole installation, with real programs (the stand-in) that store the
// application in the registry as installers do, on both ways of starting the installer.
#include "ScratchFolder.h"
#include "SeamReplaced.h"
#include "StandInProgram.h"

#include "common/UniqueHandle.h"
#include "config/InstalledApp.h"
#include "launch/InstallationJob.h"
#include "launch/InstallerCommand.h"
#include "launch/ProcessFacts.h"
#include "launch/ProcessLauncher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

class InstallationWaitTest : public testing::Test {
protected:
    // Each case of a table starts here too: no application stored, no agent released.
    void SetUp() override
    {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY);
        DeleteFileW(release.File(L"release").c_str());
    }
    void TearDown() override
    {
        Release();
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY);
    }

    // Runs the installer as the launcher does, with the bounds given; returns how long it took.
    DWORD Install(const StandInProgram& installer, bool throughShell, DWORD leftRunningIdleMs,
                  DWORD failedIdleMs = InstallationJob::FAILED_IDLE_MS)
    {
        return Install(installer, throughShell, {leftRunningIdleMs, failedIdleMs, 600000, 1000});
    }
    // As the launcher judges what is stored, before and during the installation.
    DWORD Install(const StandInProgram& installer, bool throughShell, const InstallationBounds& bounds)
    {
        const StoredApplication before = LookAtStoredApplication();
        InstallationJob job([before] { return StoredByInstallationNow(before, LookAtStoredApplication()); }, bounds);
        ProcessLauncher launcher(installer.Path().c_str(), L"/S");
        launcher.SetHidden(true);
        launcher.SetWait(true);
        launcher.SetJob(&job);
        const DWORD start = GetTickCount();
        EXPECT_TRUE(throughShell ? launcher.LaunchWithShell() : launcher.LaunchWithCreateProcess());
        report = launcher.GetReport();
        return GetTickCount() - start;
    }

    // A program that runs until the test releases it, as an agent runs until logoff.
    std::string Holding() const { return "hold=" + Narrow(release.File(L"release")) + "\r\n"; }
    // Releases the held programs and waits for their end: the release file goes with its folder,
    // and a program that missed it would hold the test's output open for minutes.
    void Release()
    {
        release.Write(L"release", "");
        for (const UniqueKernelHandle& process : held) {
            WaitForSingleObject(process.get(), 10000);
        }
        held.clear();
    }

    // The program, started once, still runs; it is released at the end of the case.
    bool StillRuns(const StandInProgram& program)
    {
        const auto runs = program.WaitForRuns(1);
        if (runs.size() != 1) {
            return false;
        }
        held.emplace_back(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::stoul(runs[0].at("pid")))));
        return held.back() && WaitForSingleObject(held.back().get(), 0) == WAIT_TIMEOUT;
    }

    // Ends the program, once started, as its user would close it.
    static void End(const StandInProgram& program)
    {
        const auto runs = program.WaitForRuns(1);
        if (runs.size() == 1) {
            UniqueKernelHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                                                   static_cast<DWORD>(std::stoul(runs[0].at("pid")))));
            if (process) {
                TerminateProcess(process.get(), 0);
                WaitForSingleObject(process.get(), 10000);
            }
        }
    }

    ScratchFolder drive;
    ScratchFolder appFolder;
    ScratchFolder release;
    std::vector<UniqueKernelHandle> held;
    LaunchReport report;
};

TEST_F(InstallationWaitTest, AProgramInTheApplicationsFolderDoesNotHoldTheWait)
{
    for (bool throughShell : {false, true}) {
        SetUp();
        const StandInProgram app(appFolder, L"app.exe");
        const StandInProgram agent(appFolder, throughShell ? L"shell-agent.exe" : L"agent.exe", Holding());
        const StandInProgram setup(drive, throughShell ? L"shell-setup.exe" : L"setup.exe",
                                   "store=" + Narrow(app.Path()) + "\r\nstart=" + Narrow(agent.Path()) + "\r\n");
        // Were the agent to hold the wait, it would end only at the bound (a minute); the margin
        // is for Wine under emulation.
        EXPECT_LT(Install(setup, throughShell, 60000), 40000u) << "through the shell: " << throughShell;
        EXPECT_TRUE(report.wholeTreeWatched) << throughShell;
        EXPECT_EQ(0u, report.leftRunning) << throughShell;
        EXPECT_TRUE(StillRuns(agent)) << throughShell << ": nothing of the job is ended";
        Release();
    }
}

TEST_F(InstallationWaitTest, WhatTheInstallationLeavesRunningIdleElsewhereHoldsTheWaitForTheBoundOnly)
{
    const DWORD bound = 2000;
    const struct {
        const char* name;
        bool throughShell;
        const char* agentWhen;  // before the application is stored, or after
        DWORD installerMs;      // how long the installer takes once it has started the agent
    } cases[] = {
        {"agent_started_before_storing", false, "spawn", 0},
        {"agent_started_after_storing", false, "start", 0},
        {"shell_agent_started_before_storing", true, "spawn", 0},
        {"shell_agent_started_after_storing", true, "start", 0},
        // The bound counts from the installer's end: a long installation is waited for whole.
        {"installer_longer_than_the_bound", false, "spawn", 3000},
        // An agent started at once, the application stored a quarter of a second later.
        {"agent_started_at_once", false, "spawn", 250},
        {"shell_agent_started_at_once", true, "spawn", 250},
    };
    int index = 0;
    for (const auto& c : cases) {
        SetUp();
        const std::wstring n = std::to_wstring(++index);
        const StandInProgram app(appFolder, L"app" + n + L".exe");
        const StandInProgram agent(drive, L"agent" + n + L".exe", Holding());
        const StandInProgram setup(drive, L"setup" + n + L".exe",
                                   std::string(c.agentWhen) + "=" + Narrow(agent.Path()) + "\r\nsleep=" +
                                       std::to_string(c.installerMs) + "\r\nstore=" + Narrow(app.Path()) + "\r\n");
        const DWORD took = Install(setup, c.throughShell, bound);
        EXPECT_GE(took, c.installerMs + bound) << c.name;
        EXPECT_LT(took, c.installerMs + bound + 30000) << c.name;
        EXPECT_TRUE(report.wholeTreeWatched) << c.name;
        EXPECT_EQ(1u, report.leftRunning) << c.name;
        EXPECT_TRUE(StillRuns(agent)) << c.name;
        Release();
    }
}

TEST_F(InstallationWaitTest, AStepInAJobOfItsOwnDoesNotEndTheWait)
{
    for (bool throughShell : {false, true}) {
        SetUp();
        const StandInProgram app(appFolder, L"app.exe");
        const StandInProgram step(drive, throughShell ? L"shell-step.exe" : L"step.exe", "sleep=200\r\n");
        const StandInProgram setup(drive, throughShell ? L"shell-setup.exe" : L"setup.exe",
                                   "jobstart=" + Narrow(step.Path()) + "\r\nsleep=2500\r\nstore=" +
                                       Narrow(app.Path()) + "\r\n");
        EXPECT_GE(Install(setup, throughShell, 60000), 2500u) << "through the shell: " << throughShell;
        EXPECT_TRUE(report.wholeTreeWatched) << throughShell;
        EXPECT_EQ(1u, step.WaitForRuns(1).size()) << throughShell;
    }
}

// A starter that starts the real installer at once, which starts a helper at once: both have
// started when the shell's process joins the job, and both are waited for.
TEST_F(InstallationWaitTest, WhatTheShellsProcessStartedBeforeItJoinedTheJobIsWaitedFor)
{
    const SeamReplaced<DWORD> delayed(ShellProcessJoinDelayMs, 1500);
    const StandInProgram app(appFolder, L"app.exe");
    const StandInProgram helper(drive, L"helper.exe", "sleep=5000\r\n");
    const StandInProgram real(drive, L"real.exe",
                              "spawn=" + Narrow(helper.Path()) + "\r\nsleep=3000\r\nstore=" + Narrow(app.Path()) + "\r\n");
    const StandInProgram starter(drive, L"starter.exe", "spawn=" + Narrow(real.Path()) + "\r\nsleep=2500\r\n");
    EXPECT_GE(Install(starter, true, 60000), 5000u) << "until the helper has ended";
    EXPECT_TRUE(report.wholeTreeWatched);
    EXPECT_EQ(0u, report.leftRunning);
    ASSERT_EQ(1u, helper.Runs().size());
}

// Windows refuses the job a process that runs elevated or in a job of its own (before Windows 8),
// and the launcher, of medium integrity, gets no more than the limited query right on an
// elevated process. Wine grants both: these stand in for Windows.
BOOL WINAPI RefusedAssignment(HANDLE, HANDLE)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

HANDLE WINAPI OpenedWithLimitedRightsOnly(DWORD access, BOOL inherit, DWORD id)
{
    if ((access & (PROCESS_SET_QUOTA | PROCESS_TERMINATE)) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return OpenProcess(access, inherit, id);
}

// A starter that starts the real installer and ends at once, the real installer storing the
// application only at its end: the splash must stay until then, whether the job holds the
// processes, cannot hold them (elevated ones), or the real one breaks away from it.
TEST_F(InstallationWaitTest, WhatTheJobCannotHoldIsFollowedToItsEnd)
{
    const struct {
        const char* name;
        bool throughShell;
        bool refused;
        const char* how;  // how the starter starts the real installer
        DWORD joinDelayMs;  // the shell's process joins once the starter has ended
    } cases[] = {
        {"refused", false, true, "spawn", 0},
        {"shell_refused", true, true, "spawn", 0},
        {"broke_away", false, false, "breakaway", 0},
        {"shell_broke_away", true, false, "breakaway", 0},
        {"shell_ended_before_handed_over", true, false, "spawn", 1500},
        {"shell_ended_before_handed_over_refused", true, true, "spawn", 1500},
    };
    int index = 0;
    for (const auto& c : cases) {
        SetUp();
        const SeamReplaced<decltype(AssignProcessForInstallation)> assign(
            AssignProcessForInstallation, c.refused ? RefusedAssignment : AssignProcessForInstallation);
        const SeamReplaced<decltype(OpenProcessForInstallation)> open(
            OpenProcessForInstallation, c.refused ? OpenedWithLimitedRightsOnly : OpenProcessForInstallation);
        const SeamReplaced<DWORD> delayed(ShellProcessJoinDelayMs, c.joinDelayMs);
        const std::wstring n = std::to_wstring(++index);
        const StandInProgram app(appFolder, L"app" + n + L".exe");
        const StandInProgram helper(drive, L"helper" + n + L".exe", "sleep=1000\r\n");
        const StandInProgram real(drive, L"real" + n + L".exe",
                                  "spawn=" + Narrow(helper.Path()) + "\r\nsleep=3000\r\nstore=" + Narrow(app.Path()) +
                                      "\r\n");
        const StandInProgram starter(drive, L"starter" + n + L".exe",
                                     std::string(c.how) + "=" + Narrow(real.Path()) + "\r\n");
        EXPECT_GE(Install(starter, c.throughShell, 60000), 3000u) << c.name << ": until the real installer ended";
        EXPECT_TRUE(report.wholeTreeWatched) << c.name;
        EXPECT_EQ(0u, report.leftRunning) << c.name;
        EXPECT_EQ(1u, real.Runs().size()) << c.name;
    }
}

// Once the application is stored, what is left holds the wait while it works, however long,
// and for the bound once it is idle; an installation that stored nothing and left only idle,
// windowless processes has failed after the longer bound.
TEST_F(InstallationWaitTest, WhatIsLeftHoldsTheWaitWhileItWorksAndUntilIdleForItsBound)
{
    const DWORD bound = 1500;
    const DWORD failedBound = 3000;
    for (bool refused : {false, true}) {
        SetUp();
        const SeamReplaced<decltype(AssignProcessForInstallation)> assign(
            AssignProcessForInstallation, refused ? RefusedAssignment : AssignProcessForInstallation);
        const SeamReplaced<decltype(OpenProcessForInstallation)> open(
            OpenProcessForInstallation, refused ? OpenedWithLimitedRightsOnly : OpenProcessForInstallation);
        const StandInProgram app(appFolder, L"app.exe");
        // Stores the application at once, then installs a runtime for longer than the bound.
        const StandInProgram busy(drive, L"busy.exe", "store=" + Narrow(app.Path()) + "\r\nbusy=4000\r\n");
        const StandInProgram starter(drive, L"starter.exe", "spawn=" + Narrow(busy.Path()) + "\r\n");
        const DWORD took = Install(starter, false, bound, failedBound);
        EXPECT_GE(took, 4000u) << "refused: " << refused << ": not cut while busy";
        EXPECT_TRUE(report.wholeTreeWatched) << refused;
        EXPECT_EQ(0u, report.leftRunning) << refused;

        SetUp();
        const StandInProgram agent(drive, refused ? L"followed-agent.exe" : L"agent.exe", Holding());
        const StandInProgram failing(drive, refused ? L"followed-failing.exe" : L"failing.exe", "spawn=" + Narrow(agent.Path()) + "\r\nexit=1\r\n");
        const DWORD gaveUp = Install(failing, false, bound, failedBound);
        EXPECT_GE(gaveUp, failedBound) << refused;
        EXPECT_LT(gaveUp, failedBound + 30000) << refused;
        EXPECT_TRUE(report.wholeTreeWatched) << refused << ": a failure seen, to be told";
        EXPECT_EQ(1u, report.leftRunning) << refused;
        EXPECT_TRUE(StillRuns(agent)) << refused;
        Release();
    }
}

// An agent whose timer starts a short worker thread every few seconds: each worker ends and takes
// its time with it, which is no work; the agent is cut after the bound.
TEST_F(InstallationWaitTest, AnAgentWithShortWorkerThreadsIsCutAfterTheBound)
{
    const DWORD bound = 2500;
    const StandInProgram app(appFolder, L"app.exe");
    const StandInProgram agent(drive, L"agent.exe", Holding() + "ticks=600\r\n");
    const StandInProgram setup(drive, L"setup.exe", "spawn=" + Narrow(agent.Path()) + "\r\nstore=" + Narrow(app.Path()) + "\r\n");
    const DWORD took = Install(setup, false, bound);
    EXPECT_GE(took, bound);
    EXPECT_LT(took, bound + 30000);
    EXPECT_EQ(1u, report.leftRunning);
    EXPECT_TRUE(StillRuns(agent));
}

// An updater that polls for a file 50 times a second, each poll costing 3 ms of the processor
// (13 %, as a poll costs a slow PC, on any machine): no work, cut after the bound, however early
// it started. Beside a step that keeps a processor busy, held until the step ends.
TEST_F(InstallationWaitTest, AnAgentThatPollsIsCutAfterTheBoundUnlessAStepWorks)
{
    const InstallationBounds bounds = {6000, InstallationJob::FAILED_IDLE_MS, 600000, 5000};
    const struct {
        const char* name;
        bool throughShell;
        DWORD busyMs;  // a step that works beside the agent, started once the application is stored
    } cases[] = {
        {"agent_started_early", false, 0},
        {"shell_agent_started_early", true, 0},
        {"beside_a_step_that_works", false, 7000},
    };
    int index = 0;
    for (const auto& c : cases) {
        SetUp();
        const std::wstring n = std::to_wstring(++index);
        const StandInProgram app(appFolder, L"app" + n + L".exe");
        ScratchFolder agentFolder;
        const StandInProgram agent(agentFolder, L"updater" + n + L".exe", Holding() + "poll=3\r\n");
        const StandInProgram step(drive, L"step" + n + L".exe", "busy=" + std::to_string(c.busyMs) + "\r\n");
        const StandInProgram starter(drive, L"starter" + n + L".exe",
                                     "spawn=" + Narrow(agent.Path()) + "\r\nsleep=250\r\nstore=" + Narrow(app.Path()) +
                                         (c.busyMs != 0 ? "\r\nstart=" + Narrow(step.Path()) : std::string()) + "\r\n");
        const DWORD took = Install(starter, c.throughShell, bounds);
        EXPECT_GE(took, c.busyMs + bounds.leftRunningIdleMs) << c.name;
        EXPECT_LT(took, c.busyMs + bounds.leftRunningIdleMs + 30000) << c.name;
        EXPECT_TRUE(report.wholeTreeWatched) << c.name;
        EXPECT_EQ(1u, report.leftRunning) << c.name;
        EXPECT_TRUE(StillRuns(agent)) << c.name;
        Release();
    }
}

// Once the application is stored, what is left holds the wait for the ceiling at most, however
// busy: the launcher goes on, and the installation is not taken as ended.
TEST_F(InstallationWaitTest, ABusyLeftOverHoldsTheWaitForTheCeilingOnly)
{
    const InstallationBounds bounds = {60000, InstallationJob::FAILED_IDLE_MS, 3000, 1000};
    const StandInProgram app(appFolder, L"app.exe");
    const StandInProgram runtime(drive, L"runtime.exe", "busy=60000\r\n");
    const StandInProgram setup(drive, L"setup.exe",
                               "store=" + Narrow(app.Path()) + "\r\nstart=" + Narrow(runtime.Path()) + "\r\n");
    const DWORD took = Install(setup, false, bounds);
    EXPECT_GE(took, bounds.ceilingMs);
    EXPECT_LT(took, bounds.ceilingMs + 30000);
    EXPECT_TRUE(report.ceilingReached);
    EXPECT_FALSE(report.wholeTreeWatched) << "not an ended installation";
    EXPECT_EQ(1u, report.leftRunning);
    End(runtime);
}

// A readme or a web page that the installer opens at its end is the owner's to read: it holds the
// wait no longer than an idle agent, and stays open.
TEST_F(InstallationWaitTest, APageOpenedAfterTheStoreDoesNotHoldTheWait)
{
    const InstallationBounds bounds = {1500, InstallationJob::FAILED_IDLE_MS, 30000, 1000};
    for (bool throughShell : {false, true}) {
        SetUp();
        const std::wstring n = throughShell ? L"shell" : L"";
        const StandInProgram app(appFolder, L"app" + n + L".exe");
        const StandInProgram page(drive, L"readme" + n + L".exe", "window=Readme\r\n");
        const StandInProgram setup(drive, L"setup" + n + L".exe",
                                   "store=" + Narrow(app.Path()) + "\r\nsleep=300\r\nstart=" + Narrow(page.Path()) +
                                       "\r\n");
        const DWORD took = Install(setup, throughShell, bounds);
        EXPECT_GE(took, bounds.leftRunningIdleMs) << throughShell;
        EXPECT_LT(took, bounds.ceilingMs) << throughShell << ": not held by its window";
        EXPECT_FALSE(report.ceilingReached) << throughShell;
        EXPECT_EQ(1u, report.leftRunning) << throughShell;
        EXPECT_TRUE(StillRuns(page)) << throughShell << ": never closed";
        End(page);
    }
}

// A starter that starts the real installer once a look has read the system's processes and the
// job's, and ends at once: the installation is never taken as over while the real installer runs.
const wchar_t* releaseAfterReads = nullptr;
const StandInProgram* starterAfterReads = nullptr;
int readsSeen = 0;
void StartTheChildAfterTheReads()
{
    if (++readsSeen != 2) {
        return;
    }
    const HANDLE file = CreateFileW(releaseAfterReads, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(file);
    const auto runs = starterAfterReads->WaitForRuns(1);
    UniqueKernelHandle starter(
        OpenProcess(SYNCHRONIZE, FALSE, runs.size() == 1 ? static_cast<DWORD>(std::stoul(runs[0].at("pid"))) : 0));
    WaitForSingleObject(starter.get(), 20000);
}

TEST_F(InstallationWaitTest, AChildStartedAfterALooksReadsIsWaitedFor)
{
    for (bool throughShell : {false, true}) {
        SetUp();
        const std::wstring n = throughShell ? L"shell" : L"";
        const StandInProgram app(appFolder, L"app" + n + L".exe");
        const StandInProgram real(drive, L"real" + n + L".exe", "sleep=2500\r\nstore=" + Narrow(app.Path()) + "\r\n");
        const StandInProgram starter(drive, L"starter" + n + L".exe",
                                     Holding() + "start=" + Narrow(real.Path()) + "\r\n");
        const std::wstring releaseFile = release.File(L"release");
        releaseAfterReads = releaseFile.c_str();
        starterAfterReads = &starter;
        readsSeen = 0;
        const SeamReplaced<void (*)()> between(AfterInstallationReads, StartTheChildAfterTheReads);
        EXPECT_GE(Install(starter, throughShell, 60000), 2500u) << throughShell << ": until the real installer ended";
        EXPECT_TRUE(report.wholeTreeWatched) << throughShell;
        EXPECT_EQ(0u, report.leftRunning) << throughShell;
        EXPECT_EQ(1u, real.Runs().size()) << throughShell;
    }
}

// The installer starts the application by its 8.3 path, which Windows then gives as its program:
// it is still the application, which does not hold the wait.
std::wstring ShortImageName(HANDLE process)
{
    const std::wstring image = ImageName(process);
    wchar_t shortPath[MAX_PATH] = {};
    const DWORD length = GetShortPathNameW(image.c_str(), shortPath, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(shortPath) : image;
}

TEST_F(InstallationWaitTest, TheApplicationStartedByItsShortPathDoesNotHoldTheWait)
{
    const SeamReplaced<decltype(ImageNameForInstallation)> shortNames(ImageNameForInstallation, ShortImageName);
    // Its folder's 8.3 name differs too: a program of the application's folder does not hold.
    ASSERT_TRUE(CreateDirectoryW(appFolder.File(L"Camera Software").c_str(), nullptr));
    const StandInProgram app(appFolder, L"Camera Software\\camera-application.exe", Holding());
    wchar_t shortPath[MAX_PATH] = {};
    ASSERT_NE(0u, GetShortPathNameW(app.Path().c_str(), shortPath, MAX_PATH));
    ASSERT_NE(app.Path(), std::wstring(shortPath)) << "the file has an 8.3 name of its own";
    const StandInProgram setup(drive, L"setup.exe",
                               "store=" + Narrow(app.Path()) + "\r\nstart=" + Narrow(shortPath) + "\r\n");
    Install(setup, false, 3000);
    EXPECT_TRUE(report.wholeTreeWatched);
    EXPECT_EQ(0u, report.leftRunning);
    EXPECT_TRUE(StillRuns(app));
    Release();
}

// Without the job, and so without its messages, the wait still pauses between its looks.
HANDLE WINAPI NoJob(LPSECURITY_ATTRIBUTES, LPCWSTR)
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

ULONGLONG ThreadProcessorTime()
{
    FILETIME created = {};
    FILETIME exited = {};
    FILETIME kernel = {};
    FILETIME user = {};
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    return ((static_cast<ULONGLONG>(kernel.dwHighDateTime) << 32) | kernel.dwLowDateTime) +
           ((static_cast<ULONGLONG>(user.dwHighDateTime) << 32) | user.dwLowDateTime);
}

TEST_F(InstallationWaitTest, WithoutAJobTheWaitPausesBetweenLooks)
{
    const SeamReplaced<decltype(CreateJobForInstallation)> noJob(CreateJobForInstallation, NoJob);
    const StandInProgram app(appFolder, L"app.exe");
    const StandInProgram agent(drive, L"agent.exe", Holding());
    const StandInProgram setup(drive, L"setup.exe", "spawn=" + Narrow(agent.Path()) + "\r\nstore=" + Narrow(app.Path()) + "\r\n");
    const ULONGLONG before = ThreadProcessorTime();
    const DWORD took = Install(setup, false, 3000);
    const ULONGLONG used = ThreadProcessorTime() - before;
    EXPECT_GE(took, 3000u);
    EXPECT_EQ(1u, report.leftRunning) << "the agent followed outside a job";
    EXPECT_LT(used / 10000, took / 3) << "the launcher's thread used " << used / 10000 << " ms of " << took << " ms";
    EXPECT_TRUE(StillRuns(agent));
}

// A Windows Installer client waits without using the processor while the service installs; the
// service's mutex (a mutex of the test's own name here) holds the wait while it exists.
TEST_F(InstallationWaitTest, TheInstallerServicesMutexHoldsTheWaitWhileItExists)
{
    const std::wstring name = L"TolvaTestMsiExecute" + std::to_wstring(GetCurrentProcessId());
    const SeamReplaced<const wchar_t*> mutexName(InstallerServiceMutexName, name.c_str());
    const DWORD bound = 1500;
    const DWORD serviceMs = 5000;
    const StandInProgram app(appFolder, L"app.exe");
    // The service, outside the installation, owns the mutex for a while.
    const StandInProgram service(release, L"service.exe", "mutex=" + Narrow(name) + "\r\nsleep=" +
                                                              std::to_string(serviceMs) + "\r\n");
    const StandInProgram client(drive, L"msiexec.exe", Holding());
    const StandInProgram setup(drive, L"setup.exe", "spawn=" + Narrow(client.Path()) + "\r\nstore=" + Narrow(app.Path()) + "\r\n");
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started = {};
    std::wstring commandLine = L"\"" + service.Path() + L"\"";
    ASSERT_TRUE(CreateProcessW(service.Path().c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &started));
    UniqueKernelHandle serviceProcess(started.hProcess);
    UniqueKernelHandle serviceThread(started.hThread);
    // The mutex exists before the installer starts.
    for (int i = 0; i < 200; ++i) {
        UniqueKernelHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()));
        if (mutex) {
            break;
        }
        Sleep(50);
    }
    const DWORD took = Install(setup, false, bound);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(serviceProcess.get(), 0)) << "held until the mutex was gone";
    EXPECT_GE(took, bound + 2000) << "and then for the bound";
    EXPECT_EQ(1u, report.leftRunning);
    EXPECT_TRUE(StillRuns(client));
}

// Answers the stand-in's question after the delay given, as the owner would.
DWORD WINAPI AnswerTheQuestion(LPVOID delay)
{
    Sleep(static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(delay)));
    for (int i = 0; i < 600; ++i) {
        if (const HWND box = FindWindowW(nullptr, L"Stand-in")) {
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            return 0;
        }
        Sleep(100);
    }
    return 1;
}

// The old application is there before the upgrade's installer runs: a question that the real
// installer asks once its starter has ended holds the wait past the bound until it is answered.
TEST_F(InstallationWaitTest, AQuestionInAnUpgradeHoldsTheWaitUntilAnswered)
{
    const DWORD bound = 1500;
    const DWORD answeredAfterMs = 5000;
    const StandInProgram app(appFolder, L"app.exe");
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY, 0, nullptr, 0, KEY_WRITE, nullptr,
                                             &key, nullptr));
    RegSetValueExW(key, APP_REGISTRY_VALUE, 0, REG_SZ, reinterpret_cast<const BYTE*>(app.Path().c_str()),
                   static_cast<DWORD>((app.Path().size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    const StandInProgram real(drive, L"real.exe", "msgbox=Close the camera software first\r\n");
    const StandInProgram starter(drive, L"starter.exe", "spawn=" + Narrow(real.Path()) + "\r\n");
    const HANDLE answering = CreateThread(nullptr, 0, AnswerTheQuestion,
                                          reinterpret_cast<LPVOID>(static_cast<ULONG_PTR>(answeredAfterMs)), 0, nullptr);
    ASSERT_NE(nullptr, answering);
    UniqueKernelHandle answerer(answering);
    const DWORD took = Install(starter, true, bound);
    EXPECT_GE(took, answeredAfterMs) << "held while the question shows";
    EXPECT_LT(took, answeredAfterMs + 30000) << "and released once answered";
    EXPECT_EQ(0u, report.leftRunning);
    WaitForSingleObject(answerer.get(), 70000);
}

// A program that broke away from the job to run a job of its own is followed by its handle and
// never put back into the job: its own assignment succeeds on a Windows that nests jobs, and on
// one that does not; only the installer is put into the job.
DWORD assignments = 0;
BOOL WINAPI CountedAssignment(HANDLE job, HANDLE process)
{
    ++assignments;
    return AssignProcessToJobObject(job, process);
}

TEST_F(InstallationWaitTest, WhatLeftTheJobIsNeverPutBackIntoIt)
{
    for (bool throughShell : {false, true}) {
        SetUp();
        assignments = 0;
        const SeamReplaced<decltype(AssignProcessForInstallation)> assign(AssignProcessForInstallation,
                                                                          CountedAssignment);
        const std::wstring n = throughShell ? L"shell" : L"";
        const StandInProgram app(appFolder, L"app" + n + L".exe");
        const StandInProgram step(drive, L"step" + n + L".exe", "sleep=1500\r\n");
        const StandInProgram real(drive, L"real" + n + L".exe",
                                  "sleep=500\r\njobstart=" + Narrow(step.Path()) + "\r\nsleep=2000\r\nstore=" +
                                      Narrow(app.Path()) + "\r\n");
        const StandInProgram starter(drive, L"starter" + n + L".exe", "breakaway=" + Narrow(real.Path()) + "\r\n");
        EXPECT_GE(Install(starter, throughShell, 60000), 2000u) << throughShell << ": until the real installer ended";
        EXPECT_TRUE(report.wholeTreeWatched) << throughShell;
        EXPECT_EQ(1u, assignments) << throughShell << ": the installer alone";
        EXPECT_EQ("assigned=1\n", ReadFileBytes(real.Path() + L".job")) << throughShell << ": its own job took its step";
        EXPECT_EQ(1u, step.WaitForRuns(1).size()) << throughShell;
    }
}

} // namespace
