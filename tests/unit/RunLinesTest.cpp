#include "app/RunHeader.h"
#include "app/RunLines.h"
#include "app/RunLog.h"
#include "config/InstalledApp.h"
#include "device/VidPidMatch.h"
#include "launch/LaunchLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RunHeader, TellsWhatSupportAsksFirst)
{
    // A full set of facts for an old Windows: the abbreviation DEU leads to the launcher's code
    // DE, and the language number is printed as four hexadecimal digits.
    RunFacts f;
    f.version = L"1.0.0.0";
    f.path = L"E:\\start.exe";
    f.driveRoot = L"E:\\";
    f.driveType = DRIVE_REMOVABLE;
    f.major = 5;
    f.minor = 1;
    f.build = 2600;
    f.servicePack = L"Service Pack 3";
    f.is64Bit = false;
    f.elevation = RunFacts::Elevation::NotKnown;
    f.language = 0x0407;
    f.abbreviation = L"DEU";
    EXPECT_EQ((std::vector<std::wstring>{
                  L"start.exe: version 1.0.0.0, E:\\start.exe",
                  L"start.exe: drive E:\\, a removable disk",
                  L"start.exe: Windows 5.1 build 2600, Service Pack 3, 32-bit",
                  L"start.exe: elevated: not known (no elevation before Windows Vista)",
                  L"start.exe: interface language 0x0407 DEU: the launcher's code DE",
              }),
              RunFactsLines(f));

    // The same object is changed for a second set, so path and drive root stay as they were. The
    // emptied version and service pack must turn into words instead of leaving a gap in the line.
    f.version.clear();
    f.driveType = DRIVE_CDROM;
    f.major = 10;
    f.minor = 0;
    f.build = 22631;
    f.servicePack.clear();
    f.is64Bit = true;
    f.elevation = RunFacts::Elevation::Yes;
    f.language = 0x0411;
    // Without an abbreviation the launcher's code is EN, while the line still shows the number
    // 0x0411 that was found.
    f.abbreviation.clear();
    const std::vector<std::wstring> lines = RunFactsLines(f);
    EXPECT_EQ(L"start.exe: version not known, E:\\start.exe", lines[0]);
    EXPECT_EQ(L"start.exe: drive E:\\, a CD-ROM drive", lines[1]);
    EXPECT_EQ(L"start.exe: Windows 10.0 build 22631, no service pack, 64-bit", lines[2]);
    EXPECT_EQ(L"start.exe: elevated: yes", lines[3]);
    EXPECT_EQ(L"start.exe: interface language 0x0411 (no abbreviation): the launcher's code EN", lines[4]);
}

TEST(RunHeader, TheConfigurationAsReadWithItsDefaults)
{
    EXPECT_EQ((std::vector<std::wstring>{
                  L"start.exe: configuration E:\\TolvaDevice.Inf",
                  L"start.exe: configuration Force=1 (default)",
                  L"start.exe: configuration PID=5567",
                  L"start.exe: configuration CmdParam= (default)",
              }),
              ConfigLines(L"E:\\TolvaDevice.Inf", ConfigFileState::Read,
                          {{L"Force", L"1", true}, {L"PID", L"5567", false}, {L"CmdParam", L"", true}}));
    EXPECT_EQ(L"start.exe: configuration E:\\TolvaDevice.Inf is missing: every key has its default",
              ConfigLines(L"E:\\TolvaDevice.Inf", ConfigFileState::Missing, {})[0]);
    EXPECT_EQ(L"start.exe: configuration E:\\TolvaDevice.Inf is larger than 1048576 bytes and not read: every key "
              L"has its default",
              ConfigLines(L"E:\\TolvaDevice.Inf", ConfigFileState::Oversized, {})[0]);
}

TEST(RunHeader, TheFileVersionFromTheVersionResource)
{
    // The fixed part after a header and key of 38 bytes, padded to 40: signature, structure
    // version, then the file version's high and low words.
    std::vector<BYTE> resource(40, 0xFE);
    // Each version number takes one 16-bit word, the high word first: 0x00020001 gives 2.1 and
    // 0x00040003 gives 4.3, together 2.1.4.3. The filler byte 0xFE before it is also the top byte
    // of the signature, so one matching byte is not enough to find the fixed part.
    const DWORD fixed[] = {0xFEEF04BD, 0x00010000, 0x00020001, 0x00040003};
    const auto* bytes = reinterpret_cast<const BYTE*>(fixed);
    resource.insert(resource.end(), bytes, bytes + sizeof(fixed));
    EXPECT_EQ(L"2.1.4.3", FileVersionText(resource.data(), resource.size()));
    // 52 bytes hold the filler, the signature, the structure version and the first half of the
    // file version. The last four bytes are missing, and half a version must give an empty text,
    // not 2.1.
    EXPECT_EQ(L"", FileVersionText(resource.data(), 40 + 12)) << "cut short";
    EXPECT_EQ(L"", FileVersionText(resource.data(), 40)) << "no fixed part";
}

TEST(RunLines, TheRunsEndAndItsFolder)
{
    EXPECT_EQ(L"start.exe: the run ends: the application was started; exit code 0\n",
              RunEndLine(L"the application was started", 0));
    // An empty outcome still yields a full sentence, so a run that noted nothing ends with a
    // readable last line.
    EXPECT_EQ(L"start.exe: the run ends: nothing was started; exit code 0\n", RunEndLine(L"", 0));
    EXPECT_EQ(L"C:\\Users\\u\\AppData\\Local\\Vexmor\\Plurivo Tolva\\Logs",
              RunLogFolder(L"C:\\Users\\u\\AppData\\Local"));
    // A base folder that already ends in a backslash must not lead to two of them in a row.
    EXPECT_EQ(L"C:\\Local\\Vexmor\\Plurivo Tolva\\Logs", RunLogFolder(L"C:\\Local\\"));
}

// Sets only the type and the stored text; the view flags keep their defaults, which the expected
// lines show as the 32-bit view. Rows for other views set their flag afterwards.
AppPathFacts Facts(DWORD type, const wchar_t* stored)
{
    AppPathFacts facts;
    facts.type = type;
    facts.stored = stored;
    return facts;
}

TEST(RunLines, DecisionsWithTheirFacts)
{
    // The index passed in counts from zero, the text from one: index 1 of two devices reads
    // "device 2 of 2". The value npos stands for no match and gives the sentence with the total
    // instead.
    const std::vector<std::wstring> ids = {L"PCIIDE\\IDECHANNEL\\0", L"USB\\VID_0D64&PID_5566\\CAM0001"};
    EXPECT_EQ(L"start.exe: the camera (VID 0D64, PID 5566) is device 2 of 2: USB\\VID_0D64&PID_5566\\CAM0001\n",
              DeviceMatchLine(ids, 1, L"0D64", L"5566"));
    EXPECT_EQ(L"start.exe: none of the 2 devices carries VID 0D64, PID 5567: the camera is not connected\n",
              DeviceMatchLine(ids, std::wstring::npos, L"0D64", L"5567"));

    // The line break inside the box's text is written as a backslash and an n, so the log entry
    // remains one line.
    EXPECT_EQ(L"start.exe: the box of [DeviceError] for the language DE, caption \"Tolva\", text \"Keine\\nKamera\"\n",
              BoxLine(L"[DeviceError]", L"DE", L"Tolva", L"Keine\r\nKamera"));

    const std::wstring key = L"start.exe: HKLM\\Software\\Vexmor\\Plurivo Tolva\\2.0 AppName";
    const std::wstring where = key + L" (32-bit view)";
    AppPathFacts in64 = Facts(REG_SZ, L"C:\\App\\app.exe");
    in64.in64BitView = true;
    AppPathFacts neither = Facts(REG_NONE, L"");
    neither.bothViews = true;
    // The path is the usable result, the stale one a path whose file is gone. A path gives
    // "installed", a stale one gives "its file is missing", and with neither the type decides
    // between a missing value and one without a path. The expanded text appears where the path
    // differs from the stored one.
    const struct {
        const char* name;
        AppPathFacts facts;
        const wchar_t* path;
        const wchar_t* stale;
        std::wstring expected;
    } lookups[] = {
        {"missing", Facts(REG_NONE, L""), L"", L"", where + L" is missing: the software is not installed\n"},
        {"stored", Facts(REG_SZ, L"C:\\App\\app.exe"), L"C:\\App\\app.exe", L"",
         where + L" is REG_SZ \"C:\\App\\app.exe\": installed\n"},
        {"expanded", Facts(REG_EXPAND_SZ, L"%ProgramFiles%\\a.exe"), L"C:\\Program Files\\a.exe", L"",
         where + L" is REG_EXPAND_SZ \"%ProgramFiles%\\a.exe\", expanded \"C:\\Program Files\\a.exe\": installed\n"},
        {"file_missing", Facts(REG_SZ, L"C:\\App\\gone.exe"), L"", L"C:\\App\\gone.exe",
         where + L" is REG_SZ \"C:\\App\\gone.exe\": its file is missing: the software counts as not installed\n"},
        {"empty", Facts(REG_SZ, L""), L"", L"", where + L" is REG_SZ \"\": no path: the software is not installed\n"},
        {"stored_in_the_64_bit_view", in64, L"C:\\App\\app.exe", L"",
         key + L" (64-bit view) is REG_SZ \"C:\\App\\app.exe\": installed\n"},
        {"in_neither_view", neither, L"", L"", key + L" (32-bit and 64-bit views) is missing: the software is not installed\n"},
    };
    for (const auto& c : lookups) {
        EXPECT_EQ(c.expected, AppPathLine(c.facts, c.path, c.stale)) << c.name;
    }
}

// Each way an installation or an upgrade ends has its own last words: a refused installer never
// reads as one that ran.
TEST(RunLines, TheInstallersOutcomeForTheLastLine)
{
    const auto run = [](bool started, const wchar_t* refusedFor, DWORD error, bool shell) {
        InstallerRun r;
        r.started = started;
        r.refusedFor = refusedFor;
        r.report.error = error;
        r.askedTheShell = shell;
        return r;
    };
    const InstallerRun ran = run(true, L"", 0, true);
    InstallerRun shellFailed = run(false, L"", ERROR_SUCCESS, true);
    shellFailed.report.shellResult = ERROR_BAD_FORMAT;
    const struct {
        const char* name;
        InstallerRun run;
        bool upgrade;
        bool stored;
        bool stillOlder;
        std::wstring outcome;
    } cases[] = {
        {"installed", ran, false, true, false, L"the installer installed the software"},
        {"ran_storing_nothing", ran, false, false, false, L"the installer ran, the software is still not installed"},
        {"not_signed", run(false, L"it is not signed", 577, false), false, false, false,
         L"the installer was refused: it is not signed"},
        {"no_installer_file_named", run(false, L"CmdName names no installer file", 2, false), false, false, false,
         L"the installer was refused: CmdName names no installer file"},
        {"refused_for_an_upgrade", run(false, L"it is signed with another key than start.exe", 577, false), true, true,
         true, L"the installer was refused: it is signed with another key than start.exe"},
        {"file_missing", run(false, L"", ERROR_FILE_NOT_FOUND, true), false, false, false,
         L"the installer did not start: its file is missing"},
        {"declined", run(false, L"", ERROR_CANCELLED, true), true, true, true,
         L"the installer did not start: the user declined it administrator rights"},
        {"other_error", run(false, L"", ERROR_ACCESS_DENIED, false), false, false, false,
         L"the installer did not start, error 5"},
        {"shell_cannot_run_it", shellFailed, false, false, false,
         L"the installer did not start, error 0, the shell's hInstApp 11"},
        {"of_another_kind", run(false, L"it is a Windows Installer package, not a Windows program as its name says",
                                ERROR_BAD_EXE_FORMAT, false),
         false, false, false,
         L"the installer was refused: it is a Windows Installer package, not a Windows program as its name says"},
        {"upgraded", ran, true, true, false, L"the installer upgraded the software"},
        {"upgrade_left_it_older", ran, true, true, true, L"the installer ran, the software is still older than AppVersion"},
        {"upgrade_removed_it", ran, true, false, false, L"the installer ran, the software is no longer installed"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.outcome, InstallerOutcome(c.run, c.upgrade, c.stored, c.stillOlder)) << c.name;
    }
}

TEST(RunLines, TheInstallersStartAndTheWaitsEnd)
{
    EXPECT_EQ(L"start.exe: the installer's command: \"E:\\setup.exe\" /S\n", InstallerCommandLine(L"E:\\setup.exe", L"/S"));
    EXPECT_EQ(L"start.exe: the installer's command: \"E:\\setup.exe\"\n", InstallerCommandLine(L"E:\\setup.exe", L""));
    EXPECT_EQ(L"start.exe: the installer is started through the shell\n", InstallerWayLine(true, 0));
    EXPECT_EQ(L"start.exe: the installer is started by process creation, in its own folder\n", InstallerWayLine(false, 0));
    EXPECT_EQ(L"start.exe: process creation refused the installer, error 740: the shell starts it in its own folder\n",
              InstallerWayLine(true, 740));
    EXPECT_EQ(L"start.exe: the installer and the processes it starts are followed to their end\n", JobLine());

    const auto report = [](bool watched, DWORD left, bool ceiling = false) {
        LaunchReport r;
        r.wholeTreeWatched = watched;
        r.leftRunning = left;
        r.ceilingReached = ceiling;
        return r;
    };
    const std::wstring head = L"start.exe: the wait for the installation ended after 1500 ms: ";
    const struct {
        const char* name;
        LaunchReport report;
        bool adopted;
        std::wstring expected;
    } waits[] = {
        {"alone", report(false, 0), false, head + L"the installer's own process ended\n"},
        {"not_all_followed", report(false, 0), true,
         head + L"not every process of the installation could be followed, the installer's own process ended\n"},
        {"whole", report(true, 0), true, head + L"every process of the installation ended\n"},
        {"left_running", report(true, 2), true, head + L"the installer ended, and 2 of its processes still run\n"},
        // Not taken as an ended installation, yet every process was followed.
        {"at_the_ceiling", report(false, 1, true), true,
         head + L"at its ceiling, the installer ended, and 1 of its processes still run\n"},
    };
    for (const auto& c : waits) {
        EXPECT_EQ(c.expected, WaitEndLine(c.report, c.adopted, 1500)) << c.name;
    }
}

} // namespace
