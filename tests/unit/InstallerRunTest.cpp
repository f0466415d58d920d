#include "launch/InstallerRun.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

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

InstallerRun NotStarted(bool askedTheShell, DWORD error)
{
    InstallerRun run;
    run.askedTheShell = askedTheShell;
    run.report.error = error;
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
        {"shell_showed_its_own_box", NotStarted(true, ERROR_FILE_NOT_FOUND), false,
         L"start.exe: the installer did not start, error 2\n"},
        {"user_declined_elevation", NotStarted(true, ERROR_CANCELLED), false,
         L"start.exe: the installer did not start, error 1223\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.tell, IsFailureToTell(c.run)) << c.name;
        EXPECT_EQ(c.debugLine, InstallerDebugLine(c.run)) << c.name;
    }
}

// The facts of one look with every listed process counted by the job.
InstallationFacts Look(std::vector<InstallationProcess> processes, const std::wstring& applicationPath)
{
    InstallationFacts facts;
    for (const InstallationProcess& process : processes) {
        facts.activeProcesses += process.running ? 1 : 0;
    }
    facts.processes = std::move(processes);
    facts.applicationPath = applicationPath;
    return facts;
}

// Whether the installation is over, and whether the application that it started still runs
// (which the launcher then does not start again).
TEST(InstallerRun, TheInstallationIsOverWhenOnlyTheApplicationRuns)
{
    const std::wstring app = L"C:\\Program Files\\Tolva\\app.exe";
    const struct {
        const char* name;
        std::vector<InstallationProcess> processes;
        std::wstring applicationPath;
        bool over;
        bool applicationRunning;
    } cases[] = {
        {"nothing_left", {}, app, true, false},
        {"installer_running", {{true, L"E:\\setup.exe"}}, app, false, false},
        {"installer_ended", {{false, L"E:\\setup.exe"}}, app, true, false},
        {"application_alone", {{true, app}}, app, true, true},
        {"application_ended", {{false, app}}, app, true, false},
        {"application_in_another_case", {{true, L"c:\\PROGRAM FILES\\tolva\\APP.EXE"}}, app, true, true},
        {"application_and_installer", {{true, app}, {true, L"E:\\setup.exe"}}, app, false, true},
        {"no_path_stored_yet", {{true, app}}, L"", false, false},
        {"a_process_that_cannot_be_read", {{true, L""}}, app, false, false},
        {"nothing_readable_and_no_path", {{true, L""}}, L"", false, false},
        // An agent, an updater or a helper of the application, in its folder or below.
        {"agent_in_the_applications_folder", {{true, L"C:\\Program Files\\Tolva\\agent.exe"}}, app, true, false},
        {"helper_below_it", {{true, L"c:\\program files\\TOLVA\\bin\\helper.exe"}}, app, true, false},
        {"folder_of_a_like_name", {{true, L"C:\\Program Files\\Tolva2\\setup.exe"}}, app, false, false},
        {"the_folder_above", {{true, L"C:\\Program Files\\setup.exe"}}, app, false, false},
        // An application at a drive's root has no folder of its own.
        {"application_at_a_drive_root", {{true, L"C:\\setup.exe"}}, L"C:\\app.exe", false, false},
    };
    for (const auto& c : cases) {
        const InstallationState state = JudgeInstallation(Look(c.processes, c.applicationPath), 60000);
        EXPECT_EQ(c.over ? InstallationState::Over : InstallationState::Running, state) << c.name;
        EXPECT_EQ(c.applicationRunning, IsApplicationRunning(c.processes, c.applicationPath)) << c.name;
    }
}

// What the job counts, whether the installer has ended and stored the application, and for how
// long: an agent left running elsewhere holds the wait for the bound only.
TEST(InstallerRun, WhatTheInstallationLeavesRunningHoldsTheWaitForTheBoundOnly)
{
    const std::wstring app = L"C:\\App\\app.exe";
    const InstallationProcess agent{true, L"C:\\Agent\\agent.exe"};
    const InstallationProcess installer{true, L"E:\\setup.exe"};
    const DWORD bound = 60000;
    const struct {
        const char* name;
        DWORD activeProcesses;
        std::vector<InstallationProcess> processes;
        std::wstring applicationPath;
        bool firstProcessEnded;
        DWORD settledMs;
        InstallationState state;
        DWORD holding;
    } cases[] = {
        // A job nested in ours has emptied and said so: the installer still runs in ours.
        {"nested_job_emptied_installer_runs", 1, {installer}, app, false, 0, InstallationState::Running, 1},
        {"own_job_counts_none", 0, {installer}, app, false, 0, InstallationState::Over, 0},
        {"counted_beyond_the_list", 66, std::vector<InstallationProcess>(64, {true, app}), app, true, 0,
         InstallationState::Running, 2},
        {"agent_installer_running", 2, {installer, agent}, app, false, 0, InstallationState::Running, 2},
        {"agent_installer_ended_within_the_bound", 1, {agent}, app, true, bound - 1, InstallationState::Running, 1},
        {"agent_installer_ended_bound_reached", 1, {agent}, app, true, bound, InstallationState::LeftRunning, 1},
        {"two_left_running", 3, {agent, agent, {true, app}}, app, true, bound + 500, InstallationState::LeftRunning,
         2},
        // The real installer, started by a starter that has ended, stores nothing until it is done.
        {"nothing_stored_waits_for_good", 1, {agent}, L"", true, 3600000, InstallationState::Running, 1},
        {"installer_runs_long_after_storing", 2, {installer, agent}, app, false, 3600000, InstallationState::Running,
         2},
    };
    for (const auto& c : cases) {
        InstallationFacts facts;
        facts.activeProcesses = c.activeProcesses;
        facts.processes = c.processes;
        facts.applicationPath = c.applicationPath;
        facts.firstProcessEnded = c.firstProcessEnded;
        facts.settledMs = c.settledMs;
        EXPECT_EQ(c.state, JudgeInstallation(facts, bound)) << c.name;
        EXPECT_EQ(c.holding, HoldingProcesses(facts)) << c.name;
    }
    EXPECT_EQ(L"start.exe: stopped waiting for 1 process that the installation left running\n",
              LeftRunningDebugLine(1));
    EXPECT_EQ(L"start.exe: stopped waiting for 2 processes that the installation left running\n",
              LeftRunningDebugLine(2));
}

TEST(InstallerRun, ChildrenAreTheProcessesWhoseParentIsKnown)
{
    // 0 is the idle process, its own parent; 4 is the parent of processes that are not ours.
    const std::vector<ProcessEntry> snapshot = {{0, 0}, {4, 0}, {10, 4}, {11, 10}, {12, 11}, {13, 4}, {14, 10}};
    const struct {
        const char* name;
        std::vector<DWORD> known;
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
