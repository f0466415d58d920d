/*
 * Checks the rules by which a drive's AppVersion text and the installed application's version
 * decide whether an installer runs, what is reported, and whether a failed upgrade is tried again.
 * The tests follow that course: text is parsed into one packed number, the number is compared to
 * give a decision, the outcome after the installer is put into words, and an upgrade that changed
 * too little is remembered as a pair of versions. Most tests are tables of cases run in a loop,
 * with the case's name or text printed on a mismatch. Versions and read errors are made up by
 * small helpers, so a case needs no real installed application.
 */
#include "app/AppUpgrade.h"
#include "config/AppVersion.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Cuts each wide character down to a char, which keeps ASCII text intact and nothing else. That is
// enough for the lines compared here; the Arabic-Indic digit U+0662 would merely show as "b"
// (0x62) in a failure message.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// A successful version read; the error field keeps whatever FileVersionRead starts with.
FileVersionRead Installed(PackedVersion version)
{
    FileVersionRead read;
    read.read = true;
    read.version = version;
    return read;
}

// A failed version read carrying the Windows error. The read flag is not set here, so cases built
// with it count on FileVersionRead starting out as not read.
FileVersionRead Unreadable(DWORD error)
{
    FileVersionRead read;
    read.error = error;
    return read;
}

// Sixteen bits for each part, the major number topmost, so comparing two packed values as plain
// integers orders them as versions.
const PackedVersion V2_0_0_0 = 0x0002000000000000ULL;

// Missing parts count as zero and leading zeros are dropped: "007.010" packs to 0x0007000A00000000
// and shows as 7.10.0.0. Signs, blanks, empty parts, a fifth part and digits outside ASCII are all
// refused, as is a number too long for any integer type.
TEST(ParseAppVersion, TakesOneToFourNumbersUpTo65535AndNothingElse)
{
    const struct {
        const wchar_t* text;
        bool valid;
        // The packed value and the shown text are compared for valid cases only; the refused rows
        // just fill these fields.
        PackedVersion version;
        const char* shown;
    } cases[] = {
        {L"2", true, 0x0002000000000000ULL, "2.0.0.0"},
        {L"2.1", true, 0x0002000100000000ULL, "2.1.0.0"},
        {L"2.1.3", true, 0x0002000100030000ULL, "2.1.3.0"},
        {L"2.1.3.4", true, 0x0002000100030004ULL, "2.1.3.4"},
        {L"0", true, 0, "0.0.0.0"},
        {L"65535.65535.65535.65535", true, 0xFFFFFFFFFFFFFFFFULL, "65535.65535.65535.65535"},
        {L"007.010", true, 0x0007000A00000000ULL, "7.10.0.0"},
        {L"65536", false, 0, ""},
        {L"1.99999999999999999999", false, 0, ""},
        {L"", false, 0, ""},
        {L"1.", false, 0, ""},
        {L".1", false, 0, ""},
        {L"1..2", false, 0, ""},
        {L"1.2.3.4.5", false, 0, ""},
        {L"v2", false, 0, ""},
        {L"2.0 beta", false, 0, ""},
        {L" 2.0", false, 0, ""},
        {L"-1", false, 0, ""},
        {L"+1", false, 0, ""},
        {L"2,0", false, 0, ""},
        {L"\x0662", false, 0, ""},  // an Arabic-Indic digit two
    };
    for (const auto& c : cases) {
        // A value that no case expects, so that an output written during a refused parse is
        // noticed.
        PackedVersion version = 0x1234;
        EXPECT_EQ(c.valid, ParseAppVersion(c.text, &version)) << Narrow(c.text);
        if (c.valid) {
            EXPECT_EQ(c.version, version) << Narrow(c.text);
            EXPECT_EQ(c.shown, Narrow(VersionText(version))) << Narrow(c.text);
        } else {
            EXPECT_EQ(0x1234u, version) << Narrow(c.text) << ": left alone";
        }
    }
}

// The first half holds major and minor, the second build and revision, each with the earlier part
// in its upper 16 bits: 0x00010002 gives 1.2. The second check uses 0xFFFF at both ends, where a
// sign extension or a swapped half would show.
TEST(VersionFromHalves, IsMajorMinorBuildRevision)
{
    EXPECT_EQ("1.2.3.4", Narrow(VersionText(VersionFromHalves(0x00010002, 0x00030004))));
    EXPECT_EQ("65535.0.0.65535", Narrow(VersionText(VersionFromHalves(0xFFFF0000, 0x0000FFFF))));
}

// A higher part outweighs all the lower ones: 1.65535.65535.65535 is still below 2.0, so comparing
// the parts separately would fail the lower_major case. An empty key asks for nothing, and a
// malformed key is reported as such even when the installed version cannot be read either, as
// key_out_of_range shows with 70000.
TEST(DecideUpgrade, UpgradesOnlyAnOlderApplicationAndNeverDowngrades)
{
    const struct {
        const char* name;
        const wchar_t* appVersion;  // the drive's key as written
        FileVersionRead installed;
        UpgradeDecision decision;
        // Null differs from empty: it leaves the line unchecked, for cases where only the decision
        // matters.
        const char* line;  // the support line; empty: none
    } cases[] = {
        {"no_key", L"", Installed(0), UpgradeDecision::NotAsked, ""},
        {"equal_with_parts_missing", L"2", Installed(V2_0_0_0), UpgradeDecision::Equal,
         "start.exe: the installed application is version 2.0.0.0, the drive's AppVersion is 2.0.0.0: it is started\n"},
        {"lower_major", L"2.0", Installed(0x0001FFFFFFFFFFFFULL), UpgradeDecision::Lower,
         "start.exe: the installed application is version 1.65535.65535.65535, the drive's AppVersion is 2.0.0.0: "
         "the drive's installer upgrades it\n"},
        {"lower_minor", L"2.1", Installed(0x0002000000000000ULL), UpgradeDecision::Lower, nullptr},
        {"lower_build", L"2.1.5", Installed(0x0002000100040009ULL), UpgradeDecision::Lower, nullptr},
        {"lower_revision", L"2.1.5.7", Installed(0x0002000100050006ULL), UpgradeDecision::Lower, nullptr},
        {"higher_revision", L"2.1.5", Installed(0x0002000100050001ULL), UpgradeDecision::Higher,
         "start.exe: the installed application is version 2.1.5.1, the drive's AppVersion is 2.1.5.0: it is started, "
         "not downgraded\n"},
        {"higher_major", L"2.9.9.9", Installed(0x0003000000000000ULL), UpgradeDecision::Higher, nullptr},
        {"largest_equal", L"65535.65535.65535.65535", Installed(0xFFFFFFFFFFFFFFFFULL), UpgradeDecision::Equal, nullptr},
        {"largest_key_above_all", L"65535.65535.65535.65535", Installed(0xFFFFFFFFFFFFFFFEULL), UpgradeDecision::Lower,
         nullptr},
        {"zero_key_below_all", L"0", Installed(0), UpgradeDecision::Equal, nullptr},
        {"no_version_resource", L"2.0", Unreadable(ERROR_RESOURCE_TYPE_NOT_FOUND), UpgradeDecision::VersionUnknown,
         "start.exe: the installed application's version cannot be read (error 1813), the drive's AppVersion is "
         "2.0.0.0: it is started\n"},
        {"malformed_key", L"2.x", Installed(0), UpgradeDecision::KeyMalformed,
         "start.exe: AppVersion \"2.x\" is not a version: the installed application is started\n"},
        {"key_out_of_range", L"70000", Unreadable(ERROR_ACCESS_DENIED), UpgradeDecision::KeyMalformed, nullptr},
    };
    for (const auto& c : cases) {
        const UpgradeDecision decision = DecideUpgrade(c.appVersion, c.installed);
        EXPECT_EQ(c.decision, decision) << c.name;
        if (c.line != nullptr) {
            EXPECT_EQ(c.line, Narrow(UpgradeDecisionLine(decision, c.appVersion, c.installed))) << c.name;
        }
    }
}

TEST(UpgradeOutcomeLine, SaysWhetherTheUpgradeHappened)
{
    // The version installed before the installer ran, passed to every case as the last argument.
    const PackedVersion v1 = 0x0001000000000000ULL;
    const struct {
        const char* name;
        bool stored;
        FileVersionRead installed;
        const char* line;
    } cases[] = {
        {"upgraded", true, Installed(V2_0_0_0),
         "start.exe: upgraded: the installed application is now version 2.0.0.0\n"},
        {"beyond", true, Installed(0x0002000000000001ULL),
         "start.exe: upgraded: the installed application is now version 2.0.0.1\n"},
        {"still_lower", true, Installed(v1),
         "start.exe: the upgrade did not happen: the installed application is still version 1.0.0.0, the drive's "
         "AppVersion is 2.0.0.0: it is started as it is\n"},
        // An installer of an older release than the drive says: the version after it is not the one before.
        {"lower_than_the_drives_but_changed", true, Installed(0x0001000500000000ULL),
         "start.exe: the upgrade did not happen: the installer left version 1.5.0.0 where version 1.0.0.0 was, the "
         "drive's AppVersion is 2.0.0.0: it is started as it is\n"},
        {"unreadable", true, Unreadable(ERROR_FILE_NOT_FOUND),
         "start.exe: after the installer, the installed application's version cannot be read (error 2): it is "
         "started\n"},
        {"nothing_stored", false, FileVersionRead(),
         "start.exe: the upgrade did not happen, and no application is stored any more\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.line, Narrow(UpgradeOutcomeLine(c.stored, L"2.0", c.installed, v1))) << c.name;
    }
}

// Remembering stops further tries, so it needs every condition at once: the installer started, its
// whole process tree was watched, its exit code is known and 0, and the application is still
// older. The first row meets them all; the others each break at least one.
TEST(IsUpgradeToRemember, OnlyAnInstallerFollowedToItsEndWithExitCode0ThatLeftItOlder)
{
    // Takes the flags in the order started, whole tree watched, exit code known, then the code
    // itself.
    const auto run = [](bool started, bool watched, bool codeKnown, DWORD code) {
        InstallerRun r;
        r.started = started;
        r.report.wholeTreeWatched = watched;
        r.report.exitCodeKnown = codeKnown;
        r.report.exitCode = code;
        return r;
    };
    const struct {
        const char* name;
        InstallerRun run;
        UpgradeDecision after;
        bool remembered;
    } cases[] = {
        {"left_older", run(true, true, true, 0), UpgradeDecision::Lower, true},
        {"upgraded", run(true, true, true, 0), UpgradeDecision::Equal, false},
        {"version_unreadable", run(true, true, true, 0), UpgradeDecision::VersionUnknown, false},
        {"failed", run(true, true, true, 1), UpgradeDecision::Lower, false},
        // Declined, or refused: it may run at the next start.
        {"not_started", run(false, false, false, 0), UpgradeDecision::Lower, false},
        // A starter that ended with 0 may have left the real installer at work.
        {"only_its_own_process_followed", run(true, false, true, 0), UpgradeDecision::Lower, false},
        {"exit_code_unknown", run(true, true, false, 0), UpgradeDecision::Lower, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.remembered, IsUpgradeToRemember(c.run, c.after)) << c.name;
    }
    const PackedVersion v1 = 0x0001000000000000ULL;
    // The installed version comes first and the drive's second; the stored value checked in the
    // next test begins with this same pair.
    EXPECT_EQ("1.0.0.0 2.0.0.0", Narrow(UpgradePairText(v1, V2_0_0_0)));
    const std::string place = "HKCU\\Software\\Vexmor\\Plurivo Tolva\\2.0 UpgradeLeftOlder";
    const std::string notAgain = "it is not tried again until the drive's AppVersion or the installed version changes";
    EXPECT_EQ("start.exe: the installer ended with exit code 0 and left version 1.0.0.0, older than the drive's "
              "AppVersion 2.0.0.0: " + notAgain + " (" + place + ")\n",
              Narrow(UpgradeRememberedLine(v1, V2_0_0_0, ERROR_SUCCESS)));
    // When the pair could not be written, the line must promise another try instead of saying that
    // there will be none. ERROR_ACCESS_DENIED is the 5 in the text.
    EXPECT_EQ("start.exe: the installer ended with exit code 0 and left version 1.0.0.0, older than the drive's "
              "AppVersion 2.0.0.0: it cannot be remembered in " + place + ", error 5: it is tried again at the next "
              "start\n",
              Narrow(UpgradeRememberedLine(v1, V2_0_0_0, ERROR_ACCESS_DENIED)));
    // The start after: one line, with both versions and since when.
    EXPECT_EQ("start.exe: the upgrade to 2.0.0.0 left version 1.0.0.0 on 2026-12-18 (" + place + "): " + notAgain +
                  ": the installed application is started\n",
              Narrow(UpgradeNotRepeatedLine(v1, V2_0_0_0, L"2026-12-18")));
    // An empty day, as an entry without a date yields, turns "on 2026-12-18" into "at an earlier
    // start".
    EXPECT_EQ("start.exe: the upgrade to 2.0.0.0 left version 1.0.0.0 at an earlier start (" + place + "): " +
                  notAgain + ": the installed application is started\n",
              Narrow(UpgradeNotRepeatedLine(v1, V2_0_0_0, L"")));
}

// The stored value: the pair with the day it was remembered; an earlier release stored the pair
// alone, which is read as remembering it too, since a day not known.
TEST(RemembersUpgrade, ThePairAsStoredNowOrBefore)
{
    const PackedVersion v1_5 = 0x0001000500000000ULL;
    // Only the date is filled in. The one-digit month and day make the test cover zero padding: 1
    // and 5 must come out as 01-05.
    SYSTEMTIME day = {};
    day.wYear = 2027;
    day.wMonth = 1;
    day.wDay = 5;
    const std::wstring stored = RememberedUpgradeText(v1_5, V2_0_0_0, day);
    EXPECT_EQ("1.5.0.0 2.0.0.0 2027-01-05", Narrow(stored));
    const struct {
        const char* name;
        std::wstring value;
        bool remembered;
        const char* day;
    } cases[] = {
        {"as_stored_now", stored, true, "2027-01-05"},
        {"by_an_earlier_release", L"1.5.0.0 2.0.0.0", true, ""},
        {"another_installed_version", L"1.0.0.0 2.0.0.0 2027-01-05", false, ""},
        {"another_appversion", L"1.5.0.0 2.1.0.0", false, ""},
        {"a_longer_version", L"1.5.0.0 2.0.0.01 2027-01-05", false, ""},
        {"no_day_after_the_blank", L"1.5.0.0 2.0.0.0 ", false, ""},
        {"not_a_day", L"1.5.0.0 2.0.0.0 yesterday!", false, ""},
        {"a_day_and_more", L"1.5.0.0 2.0.0.0 2027-01-05 and more", false, ""},
        {"nothing", L"", false, ""},
    };
    for (const auto& c : cases) {
        // Filled beforehand because the day must be overwritten in every case: an unmatched value
        // or one without a date has to leave it empty, not holding old text.
        std::wstring since = L"left from before";
        EXPECT_EQ(c.remembered, RemembersUpgrade(c.value, v1_5, V2_0_0_0, &since)) << c.name;
        EXPECT_EQ(c.day, Narrow(since)) << c.name;
    }
}

} // namespace
