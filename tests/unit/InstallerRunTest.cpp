#include "launch/InstallerRun.h"

#include <gtest/gtest.h>

#include <shellapi.h>

#include <vector>

namespace {

// Builds a run that did start. The two flags stand side by side and are both bool, so swapping
// them compiles: the first says that the whole tree was watched, the second that the exit code can
// be relied on. processSeen is false only for a shell start that gave back no process.
InstallerRun Started(bool wholeTree, bool exitCodeKnown, DWORD exitCode, bool processSeen = true)
{
    InstallerRun run;
    run.started = true;
    run.report.processSeen = processSeen;
    run.report.wholeTreeWatched = wholeTree;
    run.report.exitCodeKnown = exitCodeKnown;
    run.report.exitCode = exitCode;
    return run;
}

InstallerRun NotStarted(bool askedTheShell, DWORD error, DWORD shellResult = 0)
{
    InstallerRun run;
    run.askedTheShell = askedTheShell;
    run.report.error = error;
    run.report.shellResult = shellResult;
    return run;
}

TEST(InstallerRun, AFailureIsToldOnlyWhenTheInstallationIsKnownToHaveEnded)
{
    const struct {
        const char* name;
        InstallerRun run;
        bool tell;
        const wchar_t* debugLine;
    } cases[] = {
        {"whole_installation_ended_with_0", Started(true, true, 0), true,
         L"start.exe: the installer ended with exit code 0\n"},
        {"whole_installation_ended_with_1", Started(true, true, 1), true,
         L"start.exe: the installer ended with exit code 1\n"},
        {"first_process_alone_ended_with_1", Started(false, true, 1), true,
         L"start.exe: the installer ended with exit code 1\n"},
        // A starter that ended early would be taken for a failure.
        {"first_process_alone_ended_with_0", Started(false, true, 0), false,
         L"start.exe: the installer ended with exit code 0\n"},
        {"shell_gave_no_process", Started(false, false, 0, false), false,
         L"start.exe: the installer was started without a process to wait for\n"},
        {"first_process_is_still_running", Started(true, false, 0), true,
         L"start.exe: the installer was started; its exit code is not known\n"},
        {"created_process_missing", NotStarted(false, ERROR_FILE_NOT_FOUND), true,
         L"start.exe: the installer did not start, error 2\n"},
        {"shell_showed_its_own_box", NotStarted(true, ERROR_FILE_NOT_FOUND, SE_ERR_FNF), false,
         L"start.exe: the installer did not start, error 2, the shell's hInstApp 2\n"},
        {"user_declined_elevation", NotStarted(true, ERROR_CANCELLED, SE_ERR_ACCESSDENIED), false,
         L"start.exe: the installer did not start, error 1223, the shell's hInstApp 5\n"},
        // Wine's shell for a file that is no program, after its own box: the last error tells nothing.
        {"shell_cannot_run_the_file", NotStarted(true, ERROR_SUCCESS, ERROR_BAD_FORMAT), false,
         L"start.exe: the installer did not start, error 0, the shell's hInstApp 11\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.tell, IsFailureToTell(c.run)) << c.name;
        EXPECT_EQ(c.debugLine, InstallerDebugLine(c.run)) << c.name;
    }
}

// Milliseconds of idleness, in this order: the bound once an application is stored, then the
// longer one while nothing is. Both are inclusive: 59999 still waits and 60000 ends the wait, just
// as 599999 and 600000 do for the second.
const InstallationBounds BOUNDS = {60000, 600000};

// Fills in only the list and the path. firstProcessEnded and idleMs keep their defaults, so a test
// about idleness has to set them on the result before it judges.
InstallationFacts Look(std::vector<InstallationProcess> processes, const std::wstring& applicationPath)
{
    InstallationFacts facts;
    facts.processes = std::move(processes);
    facts.applicationPath = applicationPath;
    return facts;
}

// A process holds the installation open if it still runs and is neither the application nor a
// program in or below the application's folder. Where that can't be established, because the image
// path is empty or no application path is stored, the process counts as part of the installation,
// so the wait goes on instead of ending too early.
TEST(InstallerRun, TheInstallationIsOverWhenOnlyTheApplicationRuns)
{
    const std::wstring app = L"C:\\Program Files\\Tolva\\app.exe";
    const struct {
        const char* name;
        // The first member says whether the process still runs and the second is its image path.
        // An entry with false never holds the wait, whatever its path.
        std::vector<InstallationProcess> processes;
        // The folder is taken from this path and must match up to a separator: C:\Program
        // Files\Tolva2 begins with the same letters as C:\Program Files\Tolva but is another
        // folder, so setup.exe there still holds the wait.
        std::wstring applicationPath;
        bool over;
    } cases[] = {
        {"nothing_left", {}, app, true},
        {"installer_running", {{true, L"E:\\setup.exe"}}, app, false},
        {"installer_ended", {{false, L"E:\\setup.exe"}}, app, true},
        {"application_alone", {{true, app}}, app, true},
        {"application_ended", {{false, app}}, app, true},
        {"application_in_another_case", {{true, L"c:\\PROGRAM FILES\\tolva\\APP.EXE"}}, app, true},
        // The file system folds every letter, not A to Z alone.
        {"folder_in_another_case_beyond_ascii", {{true, L"C:\\Programme\\KAMERA \u00dc\\agent.exe"}},
         L"C:\\Programme\\Kamera \u00fc\\app.exe", true},
        {"application_and_installer", {{true, app}, {true, L"E:\\setup.exe"}}, app, false},
        {"no_path_stored_yet", {{true, app}}, L"", false},
        {"a_process_that_cannot_be_read", {{true, L""}}, app, false},
        {"nothing_readable_and_no_path", {{true, L""}}, L"", false},
        // An agent, an updater or a helper of the application, in its folder or below.
        {"agent_in_the_applications_folder", {{true, L"C:\\Program Files\\Tolva\\agent.exe"}}, app, true},
        {"helper_below_it", {{true, L"c:\\program files\\TOLVA\\bin\\helper.exe"}}, app, true},
        {"folder_of_a_like_name", {{true, L"C:\\Program Files\\Tolva2\\setup.exe"}}, app, false},
        {"the_folder_above", {{true, L"C:\\Program Files\\setup.exe"}}, app, false},
        // An application at a drive's root has no folder of its own.
        {"application_at_a_drive_root", {{true, L"C:\\setup.exe"}}, L"C:\\app.exe", false},
    };
    for (const auto& c : cases) {
        // No idle time is set here, so the rows expect just Over or Running. A result of
        // LeftRunning or GivenUp would fail a row whichever value its flag has.
        const InstallationState state = JudgeInstallation(Look(c.processes, c.applicationPath), BOUNDS);
        EXPECT_EQ(c.over ? InstallationState::Over : InstallationState::Running, state) << c.name;
    }
}

// What the job counts beyond its list, whether the installer has ended and stored the
// application, what is left and for how long it has been idle: an idle agent holds the wait for
// the first bound, an installation that stored nothing for the second, and only when no window
// is left open.
TEST(InstallerRun, WhatTheInstallationLeavesRunningHoldsTheWaitWhileIdleForItsBoundOnly)
{
    const std::wstring app = L"C:\\App\\app.exe";
    // Lies outside C:\App, so a stored application does not exempt it. It shows no window, which
    // lets idleness end the wait for it.
    const InstallationProcess agent{true, L"C:\\Agent\\agent.exe"};
    // The third member marks an open window. While such a process runs outside the application,
    // the idle state stays None, and even 3600000 ms does not end the wait.
    const InstallationProcess helpPage{true, L"C:\\Browser\\browser.exe", true};
    const InstallationProcess installer{true, L"E:\\setup.exe"};
    const struct {
        const char* name;
        // Processes that are known by number only. Without a path they can't be exempted, so they
        // are added to the holding count: 64 running copies of the application count 0, and 2
        // unlisted ones make it 2.
        DWORD unlisted;
        std::vector<InstallationProcess> processes;
        std::wstring applicationPath;
        // While this is false the idle state is None, so idleMs has no effect: an hour of idleness
        // with the installer still running stays Running.
        bool firstProcessEnded;
        DWORD idleMs;
        // Picks the bound: Stored is measured against 60000, NotStored against 600000, and None
        // against neither.
        IdleState idle;
        // The two idle endings are kept apart: LeftRunning means that an application was stored
        // and something else remained, GivenUp that nothing was stored. At 600000 ms the agent
        // gives GivenUp with an empty path, while with a path it would have been LeftRunning since
        // 60000.
        InstallationState state;
        // Running processes that are not exempt, plus the unlisted ones. In two_left_idle the list
        // holds two agents and the application: the application drops out and 2 remain. An ended
        // process is not counted even if it is marked as having a window.
        DWORD holding;
    } cases[] = {
        {"installer_running", 0, {installer}, app, false, 0, IdleState::None, InstallationState::Running, 1},
        {"installer_ended", 0, {{false, L"E:\\setup.exe"}}, app, true, 0, IdleState::Stored,
         InstallationState::Over, 0},
        {"counted_beyond_the_list", 2, std::vector<InstallationProcess>(64, {true, app}), app, true, 0,
         IdleState::Stored, InstallationState::Running, 2},
        {"counted_beyond_the_list_idle", 2, {}, app, true, 60000, IdleState::Stored, InstallationState::LeftRunning,
         2},
        {"agent_installer_running_long", 0, {installer, agent}, app, false, 3600000, IdleState::None,
         InstallationState::Running, 2},
        {"agent_idle_within_the_bound", 0, {agent}, app, true, 59999, IdleState::Stored, InstallationState::Running,
         1},
        {"agent_idle_for_the_bound", 0, {agent}, app, true, 60000, IdleState::Stored, InstallationState::LeftRunning,
         1},
        {"two_left_idle", 0, {agent, agent, {true, app}}, app, true, 60500, IdleState::Stored,
         InstallationState::LeftRunning, 2},
        // Nothing stored: the real installer, started by a starter that has ended, may still
        // be at work; only a long idleness of windowless processes ends the wait.
        {"nothing_stored_idle_within_its_bound", 0, {agent}, L"", true, 599999, IdleState::NotStored,
         InstallationState::Running, 1},
        {"nothing_stored_idle_for_its_bound", 0, {agent}, L"", true, 600000, IdleState::NotStored,
         InstallationState::GivenUp, 1},
        {"nothing_stored_a_window_left", 0, {agent, helpPage}, L"", true, 3600000, IdleState::None,
         InstallationState::Running, 2},
        {"nothing_stored_installer_running", 0, {agent}, L"", false, 3600000, IdleState::None,
         InstallationState::Running, 1},
        {"a_window_of_a_process_that_ended", 0, {agent, {false, L"C:\\Browser\\browser.exe", true}}, L"", true,
         600000, IdleState::NotStored, InstallationState::GivenUp, 1},
    };
    for (const auto& c : cases) {
        // One set of facts goes to all three functions, so a change that makes the idle state, the
        // verdict and the count disagree shows up in the same row.
        InstallationFacts facts;
        facts.unlistedProcesses = c.unlisted;
        facts.processes = c.processes;
        facts.applicationPath = c.applicationPath;
        facts.firstProcessEnded = c.firstProcessEnded;
        facts.idleMs = c.idleMs;
        EXPECT_EQ(c.idle, IdleStateOf(facts)) << c.name;
        EXPECT_EQ(c.state, JudgeInstallation(facts, BOUNDS)) << c.name;
        EXPECT_EQ(c.holding, HoldingProcesses(facts)) << c.name;
    }
    // The noun changes with the number, so one and two are both checked.
    EXPECT_EQ(L"start.exe: stopped waiting for 1 process that the installation left running\n",
              LeftRunningDebugLine(1));
    EXPECT_EQ(L"start.exe: stopped waiting for 2 processes that the installation left running\n",
              LeftRunningDebugLine(2));
}

// One thread that has used that much, and the process's bytes and count.
WorkSample Sample(ULONGLONG used, ULONGLONG transferred, DWORD processes, bool serviceBusy = false)
{
    WorkSample sample;
    // The id 7 and creation time 1000 are the same in every sample. Two samples therefore describe
    // one thread that went on, and only the growth of its time counts; a different creation time
    // would make it a new thread whose whole time counts.
    sample.threads = {{7, 1000, used}};
    sample.transferred = transferred;
    sample.processes = processes;
    sample.installerServiceBusy = serviceBusy;
    return sample;
}

// What the holding processes did between two looks: their threads' time and their bytes, and the
// job's own time where it counts processes that it does not list; a count that fell adds nothing.
TEST(InstallerRun, WorkBetweenTwoLooksIsWhatGrew)
{
    const WorkSample before = Sample(1000000, 1000000, 2);
    WorkSample jobBefore = Sample(1000000, 1000000, 2);
    jobBefore.jobProcessorTime = 5000000;
    WorkSample jobBusy = jobBefore;
    jobBusy.jobProcessorTime += 500001;
    WorkSample jobLess = jobBefore;
    jobLess.jobProcessorTime -= 1;
    const struct {
        const char* name;
        WorkSample before;
        WorkSample after;
        ULONGLONG processorTime;
        ULONGLONG transferred;
    } cases[] = {
        {"nothing", before, Sample(1000000, 1000000, 2), 0, 0},
        {"processor_used", before, Sample(1000000 + 500001, 1000000, 2), 500001, 0},
        {"files_copied", before, Sample(1000000, 1000000 + 65536, 2), 0, 65536},
        // A thread that ended takes its time with it; a process that left, its bytes.
        {"time_counted_less", before, Sample(999999, 1000000, 2), 0, 0},
        {"bytes_counted_less", before, Sample(1000000, 999999, 1), 0, 0},
        {"the_jobs_own_time_used", jobBefore, jobBusy, 500001, 0},
        {"the_jobs_own_time_counted_less", jobBefore, jobLess, 0, 0},
    };
    for (const auto& c : cases) {
        const WorkDone done = WorkBetween(c.before, c.after);
        EXPECT_EQ(c.processorTime, done.processorTime) << c.name;
        EXPECT_EQ(c.transferred, done.transferred) << c.name;
    }
}

// The service's mutex exists when it opens, and also when it refuses the launcher's access.
TEST(InstallerRun, TheInstallerServiceIsBusyWhileItsMutexExists)
{
    EXPECT_TRUE(IsInstallerServiceBusy(true, ERROR_SUCCESS));
    EXPECT_TRUE(IsInstallerServiceBusy(false, ERROR_ACCESS_DENIED));
    EXPECT_FALSE(IsInstallerServiceBusy(false, ERROR_FILE_NOT_FOUND));
}

// Thread by thread: what a thread seen in both looks used in between, all that a new one has,
// nothing for one that ended; an id used again by a new thread is a new thread.
TEST(InstallerRun, ProcessorTimeUsedIsWhatGrewThreadByThread)
{
    // Members are the id, the creation time and the processor time used so far. Id and creation
    // time together identify a thread.
    const ThreadTime waiting{1, 100, 4000};
    const ThreadTime worker{2, 200, 300000};
    const struct {
        const char* name;
        std::vector<ThreadTime> before;
        std::vector<ThreadTime> after;
        // The sum over the threads in after. From nothing, both threads count in full: 4000 +
        // 300000 = 304000. In one_ended_one_grew the result is 4100 - 4000 = 100; the 300000 of
        // the ended worker is not subtracted. For the reused id 2 the creation time went from 200
        // to 900, so all 50 count.
        ULONGLONG used;
    } cases[] = {
        {"nothing_done", {waiting}, {waiting}, 0},
        {"a_thread_that_stays_used_some", {waiting}, {{1, 100, 4500}}, 500},
        {"a_new_thread", {waiting}, {waiting, worker}, 300000},
        {"a_thread_that_ended", {waiting, worker}, {waiting}, 0},
        {"one_ended_one_grew", {waiting, worker}, {{1, 100, 4100}}, 100},
        {"an_id_used_again", {worker}, {{2, 900, 50}}, 50},
        {"a_worker_every_few_seconds", {waiting, worker}, {waiting, {3, 700, 20000}}, 20000},
        {"nothing_before", {}, {waiting, worker}, 304000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.used, ProcessorTimeUsed(c.before, c.after)) << c.name;
    }
}

// In an upgrade the old application is stored, and its file is there, before anything runs.
TEST(InstallerRun, AnUpgradeHasStoredTheApplicationOnlyOnceItChangedIt)
{
    // The default value stands for no application at all, the state before a first installation.
    const StoredApplication nothing;
    // In order: the value as it is stored, the path of the file it leads to, the file's last write
    // time and its size. A difference in the value, the time or the size is enough to show that
    // the installation changed it.
    const StoredApplication old{L"C:\\App\\app.exe", L"C:\\App\\app.exe", 1000, 4096};
    StoredApplication otherValue = old;
    // Only the stored text differs, while the path, time and size stay. Rewriting the value counts
    // even when it leads to the same file.
    otherValue.stored = L"%ProgramFiles%\\App\\app.exe";
    StoredApplication rewritten = old;
    rewritten.lastWrite = 2000;
    StoredApplication resized = old;
    // The time stays at 1000 on purpose, so that the size alone has to be noticed.
    resized.size = 8192;
    StoredApplication gone = old;
    // The value is still stored but leads to no file, as can happen while an old version is being
    // replaced. This differs from the earlier state and yet must not count as stored, since there
    // is no application to use yet.
    gone.path.clear();
    const struct {
        const char* name;
        StoredApplication before;
        StoredApplication now;
        bool stored;
    } cases[] = {
        {"fresh_nothing_yet", nothing, nothing, false},
        {"fresh_stored", nothing, old, true},
        {"upgrade_unchanged", old, old, false},
        {"upgrade_value_changed", old, otherValue, true},
        {"upgrade_file_rewritten", old, rewritten, true},
        {"upgrade_file_of_another_size", old, resized, true},
        {"upgrade_file_missing_meanwhile", old, gone, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.stored, IsStoredByInstallation(c.before, c.now)) << c.name;
    }
}

// The wait's judgement in an upgrade: until the installation has changed the application, a
// minute of idleness is no end (it is judged as one that has stored nothing); a question holds it
// however long, changed or not.
TEST(InstallerRun, AnUpgradeIsJudgedAsStoringNothingUntilItChangedTheApplication)
{
    const StoredApplication old{L"C:\\App\\app.exe", L"C:\\App\\app.exe", 1000, 4096};
    StoredApplication otherValue = old;
    otherValue.stored = L"C:\\App\\app2.exe";
    otherValue.path = L"C:\\App\\app2.exe";
    StoredApplication rewritten = old;
    rewritten.lastWrite = 2000;
    const InstallationProcess agent{true, L"C:\\Agent\\agent.exe"};
    const InstallationProcess question{true, L"C:\\Temp\\real-setup.exe", true};
    const struct {
        const char* name;
        StoredApplication before;
        StoredApplication now;
        InstallationProcess left;
        DWORD idleMs;
        IdleState idle;
        InstallationState state;
    } cases[] = {
        {"unchanged_idle_a_minute", old, old, agent, 60000, IdleState::NotStored, InstallationState::Running},
        {"unchanged_idle_ten_minutes", old, old, agent, 600000, IdleState::NotStored, InstallationState::GivenUp},
        {"unchanged_a_question_open", old, old, question, 3600000, IdleState::None, InstallationState::Running},
        {"value_changed_idle_a_minute", old, otherValue, agent, 60000, IdleState::Stored,
         InstallationState::LeftRunning},
        {"file_rewritten_idle_a_minute", old, rewritten, agent, 60000, IdleState::Stored,
         InstallationState::LeftRunning},
        {"file_rewritten_a_question_open", old, rewritten, question, 3600000, IdleState::None,
         InstallationState::Running},
        {"first_installation_idle_a_minute", StoredApplication(), old, agent, 60000, IdleState::Stored,
         InstallationState::LeftRunning},
    };
    for (const auto& c : cases) {
        InstallationFacts facts = Look({c.left}, StoredByInstallationNow(c.before, c.now).path);
        facts.firstProcessEnded = true;
        facts.idleMs = c.idleMs;
        EXPECT_EQ(c.idle, IdleStateOf(facts)) << c.name;
        EXPECT_EQ(c.state, JudgeInstallation(facts, BOUNDS)) << c.name;
    }
}

// A question or a licence page holds the wait while it shows, stored or not; the application's
// own window (an installer may start it) does not.
TEST(InstallerRun, AWindowShownHoldsTheWaitWhateverIsStored)
{
    const std::wstring app = L"C:\\App\\app.exe";
    const InstallationProcess question{true, L"C:\\Temp\\real-setup.exe", true};
    const InstallationProcess agent{true, L"C:\\Agent\\agent.exe"};
    // Has the application's own image, so it is exempt together with its window; the agent beside
    // it decides the row.
    const InstallationProcess appWindow{true, app, true};
    const struct {
        const char* name;
        std::vector<InstallationProcess> processes;
        std::wstring applicationPath;
        IdleState idle;
    } cases[] = {
        {"question_nothing_stored", {question}, L"", IdleState::None},
        {"question_stored", {question}, app, IdleState::None},
        {"question_closed_stored", {{false, L"C:\\Temp\\real-setup.exe", true}, agent}, app, IdleState::Stored},
        {"applications_window_and_an_agent", {appWindow, agent}, app, IdleState::Stored},
    };
    for (const auto& c : cases) {
        InstallationFacts facts = Look(c.processes, c.applicationPath);
        facts.firstProcessEnded = true;
        // An hour is past both bounds, so the verdict depends on the idle state alone: None keeps
        // Running, and Stored gives LeftRunning.
        facts.idleMs = 3600000;
        EXPECT_EQ(c.idle, IdleStateOf(facts)) << c.name;
        EXPECT_EQ(c.idle == IdleState::None ? InstallationState::Running : InstallationState::LeftRunning,
                  JudgeInstallation(facts, BOUNDS))
            << c.name;
    }
}

// An application stored in a folder that many programs share exempts its own program alone.
TEST(InstallerRun, AnApplicationInASharedFolderExemptsItsOwnProgramAlone)
{
    // The entries differ in form on purpose: one ends with a backslash, and system32 is written in
    // another case than in the image path below. The comparison has to cope with both, or a shared
    // folder would be taken for the application's own.
    const std::vector<std::wstring> shared = {L"C:\\Windows", L"C:\\Windows\\system32", L"C:\\Program Files\\",
                                              L"C:\\Program Files (x86)"};
    const struct {
        const char* name;
        std::wstring image;
        std::wstring applicationPath;
        // If C:\Windows counted as the application's folder, msiexec.exe below it would be exempt
        // and the wait could end while it was still installing. The drive root is not in the list
        // and is refused all the same, whereas a subfolder of Program Files exempts what lies in
        // it.
        bool application;
    } cases[] = {
        {"windows_folder_msiexec", L"C:\\Windows\\system32\\msiexec.exe", L"C:\\Windows\\app.exe", false},
        {"windows_folder_itself", L"C:\\WINDOWS\\APP.EXE", L"C:\\Windows\\app.exe", true},
        {"system_folder_rundll32", L"C:\\Windows\\System32\\rundll32.exe", L"C:\\Windows\\system32\\app.exe",
         false},
        {"program_files_root", L"C:\\Program Files\\Other\\setup.exe", L"C:\\Program Files\\app.exe", false},
        {"program_files_x86_root", L"C:\\Program Files (x86)\\Tolva\\agent.exe",
         L"C:\\Program Files (x86)\\app.exe", false},
        {"own_folder_below_program_files", L"C:\\Program Files\\Tolva\\agent.exe",
         L"C:\\Program Files\\Tolva\\app.exe", true},
        {"drive_root", L"C:\\Tools\\setup.exe", L"C:\\app.exe", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.application, IsApplicationProgram(c.image, c.applicationPath, shared)) << c.name;
    }
}

// A parent's id, or the child's own, may have been used by another process before.
TEST(InstallerRun, AChildIsCreatedWhileItsParentRanAndBeforeTheSnapshot)
{
    // With the snapshot at 5000, a child's creation time has to lie between the two: 1000 is
    // accepted, 999 and 5001 are not.
    const ULONGLONG parentCreated = 1000;
    const ULONGLONG snapshot = 5000;
    const struct {
        const char* name;
        // 0 means that the time could not be read, and such a process is not taken as a child.
        ULONGLONG childCreated;
        // 0 means that the parent still runs, so it sets no upper limit. With 3000, a child
        // created at 3001 belongs to some other process that had the same id.
        ULONGLONG parentExited;
        bool child;
    } cases[] = {
        {"while_the_parent_runs", 2000, 0, true},
        {"the_same_moment_as_its_parent", 1000, 0, true},
        {"before_its_parent", 999, 0, false},
        {"after_the_snapshot", 5001, 0, false},
        {"before_the_parent_ended", 2000, 3000, true},
        {"after_the_parent_ended", 3001, 3000, false},
        {"unreadable", 0, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.child, IsChildByTime(c.childCreated, parentCreated, c.parentExited, snapshot)) << c.name;
    }
}

// One call finds one generation, so the whole tree takes repeated calls with a growing set: {10}
// gives 11 and 14, adding them gives 12, and adding that gives nothing, which is the sign to stop.
TEST(InstallerRun, ChildrenAreTheProcessesWhoseParentIsKnown)
{
    // 0 is the idle process, its own parent; 4 is the parent of processes that are not ours.
    const std::vector<ProcessEntry> snapshot = {{0, 0, L""},   {4, 0, L""},   {10, 4, L""}, {11, 10, L""},
                                                {12, 11, L""}, {13, 4, L""}, {14, 10, L""}};
    const struct {
        const char* name;
        std::vector<DWORD> known;
        // Processes already known are left out, otherwise process 0, its own parent, would be
        // found again on every call. The order is that of the snapshot, since vectors are compared
        // element by element.
        std::vector<DWORD> children;
    } cases[] = {
        {"the_starter", {10}, {11, 14}},
        {"the_next_generation", {10, 11, 14}, {12}},
        {"all_known", {10, 11, 12, 14}, {}},
        {"a_process_that_is_its_own_parent", {0}, {4}},
        {"unknown_parent", {99}, {}},
    };
    for (const auto& c : cases) {
        std::vector<DWORD> children;
        for (const ProcessEntry& child : ChildrenOf(snapshot, c.known)) {
            children.push_back(child.id);
        }
        EXPECT_EQ(c.children, children) << c.name;
    }
}

} // namespace
