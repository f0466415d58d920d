#include "launch/InstallerRun.h"

#include <gtest/gtest.h>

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

TEST(InstallerRun, TheInstallationIsOverWhenOnlyTheApplicationRuns)
{
    const std::wstring app = L"C:\\Program Files\\Tolva\\app.exe";
    const struct {
        const char* name;
        std::vector<InstallationProcess> processes;
        std::wstring applicationPath;
        bool over;
    } cases[] = {
        {"nothing_left", {}, app, true},
        {"installer_running", {{true, L"E:\\setup.exe"}}, app, false},
        {"installer_ended", {{false, L"E:\\setup.exe"}}, app, true},
        {"application_alone", {{true, app}}, app, true},
        {"application_in_another_case", {{true, L"c:\\PROGRAM FILES\\tolva\\APP.EXE"}}, app, true},
        {"application_and_installer", {{true, app}, {true, L"E:\\setup.exe"}}, app, false},
        {"no_path_stored_yet", {{true, app}}, L"", false},
        {"a_process_that_cannot_be_read", {{true, L""}}, app, false},
        {"nothing_readable_and_no_path", {{true, L""}}, L"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.over, IsInstallationOver(c.processes, c.applicationPath)) << c.name;
    }
}

} // namespace
