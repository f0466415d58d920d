/*
 * Unit tests for the rules that judge a drive: the layout and values of its configuration file,
 * the installer it names, the contents of a Windows Installer package, its autorun.inf and the
 * report made of the results. The usual path is the same: a test builds input in memory, passes it
 * to a rule function, gets a vector of Finding back and compares severity, line and parts of the
 * text. Tables of cases feed most tests, and the value and package tests start from the reading
 * that SampleReading builds afresh and then change a field or two. CheckInstallerKind is the
 * exception that goes through real files, written to a ScratchFolder. The tests share constant
 * tables and helpers but no changing state, so they can run in any order.
 */
#include "ScratchFolder.h"

#include "checkdrive/autorun/AutorunRules.h"
#include "checkdrive/config/InstallerKind.h"
#include "checkdrive/config/KnownKeys.h"
#include "checkdrive/config/PackageRules.h"
#include "checkdrive/config/StructureRules.h"
#include "checkdrive/config/ValueRules.h"
#include "checkdrive/config/VersionRules.h"
#include "checkdrive/report/Finding.h"
#include "checkdrive/text/IniScan.h"
#include "common/TextRules.h"
#include "config/ConfigKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A finding in a compact form: "error 3 unknown key ..."; the test texts are ASCII.
std::string Brief(const Finding& finding)
{
    // Indexed by the number behind Severity, so the order here must follow the enumerators: Info,
    // Warning, Error, counted from 0.
    static const char* const NAMES[] = {"info", "warning", "error"};
    std::string text;
    for (wchar_t c : finding.text) {
        // Anything beyond ASCII becomes a question mark, so a text with such characters can still
        // be printed but not compared exactly.
        text += c < 0x80 ? static_cast<char>(c) : '?';
    }
    // The line is printed even when it is 0, which stands for a finding without a place in the
    // file. A missing [autorun] section, for example, is expected as "error 0 autorun.inf has no
    // [autorun]".
    return std::string(NAMES[static_cast<int>(finding.severity)]) + " " + std::to_string(finding.line) + " " + text;
}

// Starts each finding on a new line, so the result can be put straight behind a case's name in a
// failure message. An empty list gives an empty string. The component test also uses it to compare
// two whole lists at once.
std::string AllBrief(const std::vector<Finding>& findings)
{
    std::string all;
    for (const Finding& finding : findings) {
        all += "\n  " + Brief(finding);
    }
    return all;
}

// Looks for the part as it is written, with case, in one finding after the other. An empty part
// would be found in any finding but not in an empty list, which is why the callers with optional
// texts test for L'\0' first.
bool Mentions(const std::vector<Finding>& findings, const std::wstring& part)
{
    for (const Finding& finding : findings) {
        if (finding.text.find(part) != std::wstring::npos) {
            return true;
        }
    }
    return false;
}

// ---- layout ---------------------------------------------------------------------------

struct StructureCase {
    // Also serves as the name of the gtest parameter, so it has to be unique within its table and
    // made of ASCII letters, digits and underscores.
    const char* name;
    std::wstring file;
    // The beginnings of the Brief() texts, one for each finding and in the order reported. Giving
    // beginnings fixes severity, line and kind of finding without tying the case to the whole
    // wording. Empty means that the file must give no findings.
    std::vector<std::string> findings;
    // A part that one of the findings must hold, usually the advice at the end of the text. An
    // empty string asks for nothing.
    const wchar_t* mentions;
};

// Lines count from 1 and blank ones count too: the second vid in repeated_key_other_value follows
// an empty line and is reported at 4. An unknown or repeated section gives one finding for its
// header and none for its keys, so Bogus in the second [DEVICE] stays unreported. The same key
// twice is an error when the values differ and a warning when they agree. The long values fix the
// limit from both sides: 2000 characters are reported, 1999 in the next line are not.
const StructureCase STRUCTURE_CASES[] = {
    {"known_keys_any_case", L"[device]\r\nFORCE=1\r\ncmdparam=/S\r\n[DEVICEERROR]\r\nEN=x\r\ndefault=y\r\n[installerror]\r\nJa=z\r\nDEFAULT=w\r\n", {}, L""},
    {"typo_in_key", L"[Device]\r\nCmdParm=/S\r\n", {"error 2 unknown key \"Cmd"}, L"Did you mean \"CmdParam\"?"},
    {"unknown_key_without_guess", L"[Device]\r\nColour=red\r\n", {"error 2 unknown key \"Col"}, L"ignores it."},
    {"unknown_language_code", L"[DeviceError]\r\nzh=x\r\n", {"error 2 unknown key \"zh\""}, L"Default and the language codes nl fr"},
    {"country_for_language", L"[DeviceError]\r\njp=x\r\n", {"error 2 unknown key \"jp\""}, L"Did you mean \"ja\"?"},
    {"language_with_region", L"[InstallError]\r\nde-DE=x\r\n", {"error 2 unknown key \"de-DE\""}, L"Did you mean \"de\"?"},
    {"region_picks_the_code_taiwan", L"[DeviceError]\r\nzh_TW=x\r\n", {"error 2 unknown key \"zh_TW\""}, L"Did you mean \"ct\"?"},
    {"region_picks_the_code_brazil", L"[DeviceError]\r\npt-BR=x\r\n", {"error 2 unknown key \"pt-BR\""}, L"Did you mean \"br\"?"},
    {"czech_is_not_cs_here", L"[DeviceError]\r\ncs-CZ=x\r\n", {"error 2 unknown key \"cs-CZ\""}, L"Did you mean \"cz\"?"},
    {"unknown_language_code_in_install_error", L"[InstallError]\r\nzh=x\r\n", {"error 2 unknown key \"zh\" in [InstallError]"},
     L"Default and the language codes nl fr"},
    {"key_in_the_other_section", L"[DeviceError]\r\nCmdName=setup.exe\r\n", {"error 2 key \"CmdName\" bel"}, L"belongs in [Device]"},
    {"device_key_among_install_texts", L"[InstallError]\r\nAppName=x\r\n", {"error 2 key \"AppName\" bel"}, L"belongs in [Device], not in [InstallError]"},
    {"text_in_device", L"[Device]\r\nde=x\r\n", {"error 2 key \"de\" bel"}, L"belongs in [DeviceError] or [InstallError], not in [Device]"},
    {"typo_in_install_section", L"[InstalError]\r\nen=x\r\n", {"error 1 unknown section \""}, L"[Device], [DeviceError] and [InstallError], so its keys are ignored. Did you mean [InstallError]?"},
    {"repeated_install_section", L"[InstallError]\r\nen=x\r\n[Device]\r\n[installerror]\r\nde=y\r\n", {"error 4 section [installerror] gi"}, L"first at line 1"},
    {"unknown_section_and_its_keys", L"[Devise]\r\nForce=0\r\nWhatever=1\r\n", {"error 1 unknown section \""}, L"Did you mean [Device]?"},
    {"repeated_section_keys_ignored", L"[Device]\r\nForce=1\r\n[DeviceError]\r\nen=x\r\n[DEVICE]\r\nForce=0\r\nBogus=1\r\n",
     {"error 5 section [DEVICE] gi"}, L"first at line 1"},
    {"blanks_inside_brackets", L"[ Device ]\r\nForce=1\r\n", {"warning 1 blanks inside the"}, L"Write [Device]."},
    {"key_before_any_section", L"Force=0\r\n[Device]\r\n", {"error 1 key \"Force\" stand"}, L"before any section"},
    {"broken_header", L"[Device]\r\n[DeviceError\r\nen=x\r\n", {"error 2 \"[DeviceError\" is", "error 3 key \"en\" belongs "}, L"no closing"},
    {"key_without_name", L"[Device]\r\n=x\r\n", {"error 2 a value without a "}, L""},
    {"repeated_key_other_value", L"[Device]\r\nVID=0D64\r\n\r\nvid=1234\r\n", {"error 4 key \"vid\" in [Dev"}, L"first at line 2"},
    {"repeated_key_same_value", L"[DeviceError]\r\nen=x\r\nen=x\r\n", {"warning 3 key \"en\" in [Dev"}, L"only the first counts"},
    {"key_without_equals", L"[Device]\r\nCmdName\r\n", {"warning 2 key \"CmdName\" has"}, L"reads it as empty"},
    {"value_over_1999", L"[DeviceError]\r\nen=" + std::wstring(2000, L'x') + L"\r\nde=" + std::wstring(1999, L'x'),
     {"warning 2 the value of \"en\""}, L"2000 characters"},
    {"install_text_over_1999", L"[InstallError]\r\nDefault=" + std::wstring(2001, L'x'), {"warning 2 the value of \"Default\""},
     L"2001 characters"},
};

// Holds no state. A suite of its own lets AutorunStructureTest run the same case type against
// another rule.
class StructureTest : public testing::TestWithParam<StructureCase> {};

TEST_P(StructureTest, ReportsWhatTheLauncherIgnores)
{
    const StructureCase& c = GetParam();
    const std::vector<Finding> findings = StructureFindings(ScanIniLines(c.file));
    // Must be an ASSERT: the loop below uses one index for both vectors, and with different sizes
    // it would read past the end of the shorter one.
    ASSERT_EQ(c.findings.size(), findings.size()) << c.name << AllBrief(findings);
    for (std::size_t i = 0; i < findings.size(); ++i) {
        // With a start position of 0, rfind can match only at the very beginning, so a result of 0
        // means that the finding starts with the expected text. Otherwise it gives npos.
        EXPECT_EQ(0u, Brief(findings[i]).rfind(c.findings[i], 0)) << c.name << AllBrief(findings);
    }
    // The empty text has to be let through first, because Mentions is false for a file without
    // findings.
    EXPECT_TRUE(*c.mentions == L'\0' || Mentions(findings, c.mentions)) << c.name << AllBrief(findings);
}

// The lambda names each test after its case, so a failure reads
// Files/StructureTest.ReportsWhatTheLauncherIgnores/typo_in_key instead of ending in a bare
// number.
INSTANTIATE_TEST_SUITE_P(Files, StructureTest, testing::ValuesIn(STRUCTURE_CASES),
                         [](const testing::TestParamInfo<StructureCase>& info) { return info.param.name; });

TEST(StructureFindings, ManyLinesOfOneKindAreCounted)
{
    std::wstring file = L"[Device]\r\n";
    for (int i = 0; i < 1000; ++i) {
        file += L"Key" + std::to_wstring(i) + L"=x\r\n";
    }
    const std::vector<Finding> findings = StructureFindings(ScanIniLines(file));
    // Twenty findings are listed and one more closes the list. It must be an ASSERT, since the
    // lines below read elements 19 and 20.
    ASSERT_EQ(21u, findings.size());
    EXPECT_EQ(21u, findings[19].line) << "the twentieth unknown key is listed";
    // 1000 keys less the 20 listed leave 980. The closing finding stays an error, as the keys it
    // stands for are errors.
    EXPECT_EQ(L"980 more ignored keys are not listed.", findings[20].text);
    EXPECT_EQ(Severity::Error, findings[20].severity);
}

TEST(LineOfKey, FindsTheKeyTheLauncherReads)
{
    const std::vector<IniLine> lines =
        ScanIniLines(L"[Other]\r\nVID=1\r\n[device]\r\nPID=1\r\nvid=2\r\nVID=3\r\n[Device]\r\nCmdName=x\r\n");
    EXPECT_EQ(5u, LineOfKey(lines, L"Device", L"VID"));
    EXPECT_EQ(0u, LineOfKey(lines, L"Device", L"CmdName")) << "in a repeated section";
    EXPECT_EQ(0u, LineOfKey(lines, L"Device", L"Force"));
}

// The order matters as much as the codes, because the texts of a reading are vectors indexed by
// position in this list. The cases below rely on it: 0 is nl, 1 is fr, 2 is de, 15 is ja and 29 is
// ar.
TEST(LauncherLanguageCodes, AreTheThirtyCodesOfTheLanguageTableInOrder)
{
    const std::vector<std::wstring> expected = {L"nl", L"fr", L"de", L"it", L"pl", L"hu", L"cz", L"sk", L"sv", L"da",
                                                L"no", L"fi", L"en", L"ct", L"tr", L"ja", L"ru", L"ro", L"bg", L"el",
                                                L"es", L"br", L"cs", L"ko", L"pt", L"he", L"th", L"uk", L"gb", L"ar"};
    EXPECT_EQ(expected, LauncherLanguageCodes());
}

// What the launcher reads is compared with the checker's names in KnownKeysTest.cpp; here, what
// it does not read where it is written.
TEST(KnownKeys, KeysOutOfPlaceAreUnknown)
{
    // Each key of [Device] must be refused in both sections of texts and still be found in its own
    // section when written in lower case.
    for (const wchar_t* key : DEVICE_KEYS) {
        EXPECT_FALSE(IsKnownKey(KnownSection::DeviceError, key)) << testing::PrintToString(key);
        EXPECT_FALSE(IsKnownKey(KnownSection::InstallError, key)) << testing::PrintToString(key);
        EXPECT_TRUE(IsKnownKey(KnownSection::Device, LoweredAscii(key))) << "names compare without case";
    }
    // The other direction: language codes belong to the sections of texts and must not pass as
    // keys of [Device].
    for (const std::wstring& code : LauncherLanguageCodes()) {
        EXPECT_FALSE(IsKnownKey(KnownSection::Device, code)) << testing::PrintToString(code);
    }
    EXPECT_FALSE(IsKnownKey(KnownSection::Device, DEFAULT_TEXT_KEY));
    // One letter more than the real key. The whole name has to match, not just its beginning, and
    // the same goes for the section name DeviceErrors below.
    EXPECT_FALSE(IsKnownKey(KnownSection::Device, L"CmdParams"));
    EXPECT_FALSE(IsKnownKey(KnownSection::None, L"Force"));
    EXPECT_EQ(KnownSection::None, SectionNamed(L"DeviceErrors"));
}

// ---- values -----------------------------------------------------------------------------

TEST(ValueForms, FourHexDigitsAndWholeNumbers)
{
    // The two forms are judged apart, and 5566 has both. Hexadecimal takes either case but exactly
    // four digits, so 0D6 and 0D645 fail. A whole number may carry one sign but needs a digit
    // after it, and a leading blank is not skipped. Empty text has neither form.
    const struct {
        const wchar_t* text;
        bool hex;
        bool number;
    } cases[] = {
        {L"0D64", true, false},  {L"0d64", true, false}, {L"5566", true, true},   {L"0D6", false, false},
        {L"0D645", false, false}, {L"0G64", false, false},  {L"", false, false},     {L"-1", false, true},
        {L"+1", false, true},     {L"1a", false, false},    {L"-", false, false},    {L" 1", false, false},
    };
    for (const auto& c : cases) {
        // Copies the wide characters one by one into a narrow string for the failure message,
        // which works because the texts of this table are ASCII.
        const std::string text(c.text, c.text + wcslen(c.text));
        EXPECT_EQ(c.hex, IsFourHexDigits(c.text)) << text;
        EXPECT_EQ(c.number, IsWholeNumber(c.text)) << text;
    }
}

TEST(PlaceOfCmdName, KeepsTheInstallerOnTheDrive)
{
    const struct {
        const wchar_t* name;
        CmdNamePlace place;
    } cases[] = {
        {L"setup.exe", CmdNamePlace::Inside},
        {L"Driver\\setup.exe", CmdNamePlace::Inside},
        {L"Driver/setup.exe", CmdNamePlace::Inside},
        {L".\\setup.exe", CmdNamePlace::Inside},
        {L"Driver\\..\\setup.exe", CmdNamePlace::Inside},
        {L"a\\b\\..\\..\\setup.exe", CmdNamePlace::Inside},
        {L"Driver\\", CmdNamePlace::Inside},
        {L"..\\setup.exe", CmdNamePlace::Escapes},
        {L"Driver\\..\\..\\setup.exe", CmdNamePlace::Escapes},
        {L"./../setup.exe", CmdNamePlace::Escapes},
        {L"..", CmdNamePlace::Escapes},
        {L"C:\\setup.exe", CmdNamePlace::DriveLetter},
        {L"e:setup.exe", CmdNamePlace::DriveLetter},
        {L"\\setup.exe", CmdNamePlace::Rooted},
        {L"/setup.exe", CmdNamePlace::Rooted},
        {L"\\\\server\\share\\setup.exe", CmdNamePlace::NetworkPath},
        {L"//server/share/setup.exe", CmdNamePlace::NetworkPath},
        {L"\\\\?\\C:\\setup.exe", CmdNamePlace::NetworkPath},
        {L"", CmdNamePlace::Empty},
    };
    for (const auto& c : cases) {
        // Cast to int so that a failure shows the two places as plain numbers.
        EXPECT_EQ(static_cast<int>(c.place), static_cast<int>(PlaceOfCmdName(c.name)))
            << std::string(c.name, c.name + wcslen(c.name));
    }
}

// The sample drive's configuration, which each case below spoils in one way.
ConfigReading SampleReading()
{
    ConfigReading r;
    // The text as the file has it; checkForced is the decision drawn from it. A case that changes
    // the text has to set the decision as well, as force_word and force_zero do. An empty text
    // with the decision left alone stands for a key that is not set.
    r.force = L"1";
    r.checkForced = true;
    // vidText is what the file says, vid the value the launcher works with. The vid_unset case
    // clears only the first and expects "0D64 (default)", so the second must stay filled.
    r.vidText = r.vid = L"0D64";
    r.pidText = r.pid = L"5566";
    r.appName = L"Vexmor Plurivo Tolva";
    r.cmdName = L"setup.exe";
    r.cmdParam = L"/S";
    r.log = L"1";
    // Goes with log in the same way as checkForced goes with force: log_off changes both,
    // log_unset only the text.
    r.logOn = true;
    r.deviceError.defaultText = L"The camera is not connected.";
    r.installError.defaultText = L"The software could not be installed.";
    // Fills both vectors in the order of the language codes, so that an index means the same
    // language in each of them. ownTexts holds what the file gives for a language, boxTexts what
    // its box shows. The words "text" and "failed" differ so that a mix-up of the two sections
    // would show in BoxLines.
    for (const std::wstring& code : LauncherLanguageCodes()) {
        r.deviceError.ownTexts.push_back(L"text " + code);
        r.deviceError.boxTexts.push_back(L"text " + code);
        r.installError.ownTexts.push_back(L"failed " + code);
        r.installError.boxTexts.push_back(L"failed " + code);
    }
    return r;
}

// A section of texts by language that the file does not have.
LanguageTexts NoTexts()
{
    // The vectors are full of empty strings and not empty themselves, so an index taken from the
    // language list stays within range.
    const std::size_t count = LauncherLanguageCodes().size();
    return {L"", std::vector<std::wstring>(count), std::vector<std::wstring>(count)};
}

struct ValueCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything. It changes
    // the fresh sample in place before the rules see it.
    void (*spoil)(ConfigReading&);
    // The result of looking for the installer is handed in, so these cases need no file on disk.
    // That is why cmd_name_missing and cmd_name_folder leave the reading as it is.
    InstallerFile installer;
    // 0 when there is nothing worse than information, 1 when the worst finding is a warning, 2
    // when it is an error.
    int exitCode;
    const wchar_t* mentions;  // in one of the findings
};

// Similar faults weigh differently. Force=0 is a valid choice and gives 0, while Force=yes gives
// 2, because it turns off the check without saying so. A language with neither its own text nor a
// Default is an error in [DeviceError], where an empty box would appear, but a warning in
// [InstallError], where no box appears. The language cases also fix count and order: clearing
// entries 2 and 29 must report "(2 languages): de ar".
const ValueCase VALUE_CASES[] = {
    {"sample", [](ConfigReading&) {}, InstallerFile::File, 0, L"the installer is on the drive"},
    {"force_word", [](ConfigReading& r) { r.force = L"yes"; r.checkForced = false; }, InstallerFile::File, 2, L"skips the camera check"},
    {"force_zero", [](ConfigReading& r) { r.force = L"0"; r.checkForced = false; }, InstallerFile::File, 0, L"even without the camera"},
    {"force_unset", [](ConfigReading& r) { r.force.clear(); }, InstallerFile::File, 0, L"(default 1)"},
    {"log_off", [](ConfigReading& r) { r.log = L"0"; r.logOn = false; }, InstallerFile::File, 0, L"keeps no log"},
    {"log_unset", [](ConfigReading& r) { r.log.clear(); }, InstallerFile::File, 0, L"user's own folder (default 1)"},
    {"log_word", [](ConfigReading& r) { r.log = L"off"; }, InstallerFile::File, 1, L"Log \"off\" is neither 0 nor 1"},
    {"vid_short", [](ConfigReading& r) { r.vidText = r.vid = L"0D6"; }, InstallerFile::File, 2, L"VID \"0D6\" is not four"},
    {"pid_long", [](ConfigReading& r) { r.pidText = r.pid = L"55667"; }, InstallerFile::File, 2, L"PID \"55667\" is not four"},
    {"vid_unset", [](ConfigReading& r) { r.vidText.clear(); }, InstallerFile::File, 0, L"looks for 0D64 (default)"},
    {"app_name_empty", [](ConfigReading& r) { r.appName.clear(); }, InstallerFile::File, 1, L"no caption"},
    {"cmd_name_empty", [](ConfigReading& r) { r.cmdName.clear(); }, InstallerFile::NotLooked, 2, L"starts no installer"},
    {"cmd_name_missing", [](ConfigReading&) {}, InstallerFile::Missing, 2, L"no such file on the drive"},
    {"cmd_name_folder", [](ConfigReading&) {}, InstallerFile::Folder, 2, L"is a folder, not a file"},
    {"cmd_name_outside", [](ConfigReading& r) { r.cmdName = L"..\\setup.exe"; }, InstallerFile::NotLooked, 2, L"leads out of the drive"},
    {"cmd_name_unc", [](ConfigReading& r) { r.cmdName = L"\\\\pc\\s\\setup.exe"; }, InstallerFile::NotLooked, 2, L"network path"},
    {"cmd_param_empty", [](ConfigReading& r) { r.cmdParam.clear(); }, InstallerFile::File, 1, L"must run silently"},
    {"package_without_any_ui", [](ConfigReading& r) { r.cmdName = L"Setup.MSI"; r.cmdParam = L"/norestart /QN"; },
     InstallerFile::File, 1, L"Use /passive"},
    {"package_passive", [](ConfigReading& r) { r.cmdName = L"setup.msi"; r.cmdParam = L"/passive"; }, InstallerFile::File,
     0, L"CmdParam \"/passive\"."},
    {"languages_fall_back", [](ConfigReading& r) { r.deviceError.ownTexts[2].clear(); r.deviceError.ownTexts[29].clear(); },
     InstallerFile::File, 0, L"falling back to the Default error text (2 languages): de ar."},
    {"default_missing_and_needed", [](ConfigReading& r) { r.deviceError.defaultText.clear(); r.deviceError.ownTexts[0].clear(); },
     InstallerFile::File, 2, L"empty error box (1 language): nl."},
    {"default_missing_not_needed", [](ConfigReading& r) { r.deviceError.defaultText.clear(); }, InstallerFile::File, 0,
     L"every language has its own error text"},
    // [InstallError] is optional: a language without a text gets no box, as without the section.
    {"install_texts_absent", [](ConfigReading& r) { r.installError = NoTexts(); }, InstallerFile::File, 0,
     L"no [InstallError] texts: when an installation fails, the launcher shows nothing"},
    {"install_languages_fall_back", [](ConfigReading& r) { r.installError.ownTexts[15].clear(); }, InstallerFile::File, 0,
     L"falling back to the Default text for a failed installation (1 language): ja."},
    {"install_default_missing_and_needed",
     [](ConfigReading& r) { r.installError.defaultText.clear(); r.installError.ownTexts[1].clear(); r.installError.boxTexts[1].clear(); },
     InstallerFile::File, 1, L"these languages get no box (1 language): fr."},
    {"install_default_missing_not_needed", [](ConfigReading& r) { r.installError.defaultText.clear(); }, InstallerFile::File, 0,
     L"every language has its own text for a failed installation"},
};

class ValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(ValueTest, GivesItsFindingAndExitCode)
{
    const ValueCase& c = GetParam();
    ConfigReading reading = SampleReading();
    c.spoil(reading);
    // No lines of the file are passed, as line numbers are not looked at here;
    // CarryTheLinesOfTheirKeys below checks them.
    const std::vector<Finding> findings = ValueFindings(reading, {}, c.installer);
    // Looks at the worst of all findings, so an unexpected warning in a case that should give 0
    // fails as well, even when the wanted text is there.
    EXPECT_EQ(c.exitCode, ExitCodeFor(findings)) << c.name << AllBrief(findings);
    EXPECT_TRUE(Mentions(findings, c.mentions)) << c.name << AllBrief(findings);
}

INSTANTIATE_TEST_SUITE_P(Readings, ValueTest, testing::ValuesIn(VALUE_CASES),
                         [](const testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

TEST(AppVersionFindings, CheckTheFormAndTheInstallersOwnVersion)
{
    FileVersionRead installer1;
    installer1.read = true;
    installer1.version = 0x0001000000000000ULL;
    FileVersionRead installer2 = installer1;
    installer2.version = 0x0002000000000000ULL;
    FileVersionRead noResource;
    // Windows gives this error the number 1813, which the finding has to show.
    noResource.error = ERROR_RESOURCE_TYPE_NOT_FOUND;
    // Numbers left out count as 0, so "2" is read as 2.0.0.0. Each number has to fit into 16 bits,
    // which makes 65536 the first one too large, and a fifth number is refused. A malformed
    // AppVersion is an error, an installer older than AppVersion a warning, and an installer
    // without a version resource just information, since there is nothing to compare.
    const struct {
        const char* name;
        const wchar_t* appVersion;
        const FileVersionRead* installer;  // null: no installer file on the drive
        int exitCode;
        const wchar_t* mentions;
    } cases[] = {
        {"unset", L"", &installer1, 0, L"AppVersion is not set: the launcher starts whatever version"},
        {"valid", L"2", &installer2, 0, L"AppVersion \"2\" (2.0.0.0): an installed application whose file version is lower"},
        {"installer_not_lower", L"2.0", &installer2, 0, L"says 2.0.0.0, not lower than AppVersion"},
        {"installer_lower", L"2.0.0.1", &installer2, 1, L"says 2.0.0.0, lower than AppVersion 2.0.0.1"},
        {"installer_without_version", L"2.0", &noResource, 0, L"no version resource to compare with AppVersion (error 1813)"},
        {"no_installer_file", L"2.0", nullptr, 0, L"(2.0.0.0)"},
        {"part_too_large", L"2.65536", &installer2, 2, L"AppVersion \"2.65536\" is not a version: write one to four numbers"},
        {"five_parts", L"1.2.3.4.5", &installer2, 2, L"is not a version"},
        {"words", L"version 2", nullptr, 2, L"is not a version"},
    };
    const std::vector<IniLine> lines = ScanIniLines(L"[Device]\r\nAppVersion=x\r\n");
    for (const auto& c : cases) {
        ConfigReading reading = SampleReading();
        reading.appVersion = c.appVersion;
        const std::vector<Finding> findings = AppVersionFindings(reading, lines, c.installer);
        EXPECT_EQ(c.exitCode, ExitCodeFor(findings)) << c.name << AllBrief(findings);
        EXPECT_TRUE(Mentions(findings, c.mentions)) << c.name << AllBrief(findings);
        if (c.exitCode != 0) {
            // Reads the last finding, so the one that spoils the result has to come last and carry
            // the line of AppVersion.
            EXPECT_EQ(2u, findings.back().line) << c.name << ": the key's line";
        }
    }
}

TEST(PackageFindings, TheCodesAndTheVersionAsWindowsInstallerTakesThem)
{
    // The accepted form: braces, hyphens and capital letters. The bad codes in the table are this
    // one without its braces or in lower case.
    const std::wstring code = L"{8E0E0152-BB85-4F25-996F-2D16F94557CD}";
    const struct {
        const char* name;
        const wchar_t* appVersion;
        const wchar_t* productCode;
        const wchar_t* upgradeCode;
        const wchar_t* productVersion;
        int exitCode;
        const wchar_t* mentions;
    } cases[] = {
        {"good", L"2.0", code.c_str(), code.c_str(), L"2.0.0", 0, L"ProductVersion 2.0.0 is not lower than AppVersion"},
        // Windows Installer compares three numbers: a fourth of AppVersion is beyond what it sees.
        {"fourth_number_beyond_its_compare", L"2.0.0.7", code.c_str(), code.c_str(), L"2.0.0", 0, L"not lower"},
        {"version_lower", L"2.0.1", code.c_str(), code.c_str(), L"2.0.0", 2,
         L"ProductVersion 2.0.0 is lower than AppVersion 2.0.1.0 in the first three numbers"},
        {"no_upgrade_code", L"2.0", code.c_str(), L"", L"2.0.0", 2, L"The installer package has no UpgradeCode"},
        // wixl writes an empty UpgradeCode so.
        {"empty_upgrade_code", L"2.0", code.c_str(), L"{}", L"2.0.0", 2,
         L"The installer package's UpgradeCode is empty (\"{}\")"},
        {"no_product_code", L"", L"", code.c_str(), L"2.0.0", 2, L"The installer package has no ProductCode"},
        {"code_without_braces", L"", code.c_str(), L"8E0E0152-BB85-4F25-996F-2D16F94557CD", L"1.0.0", 2,
         L"UpgradeCode \"8E0E0152-BB85-4F25-996F-2D16F94557CD\" is not a GUID as Windows Installer takes it"},
        {"code_in_lower_case", L"", L"{8e0e0152-bb85-4f25-996f-2d16f94557cd}", code.c_str(), L"1.0.0", 2,
         L"ProductCode \"{8e0e0152"},
        {"minor_above_255", L"2.0", code.c_str(), code.c_str(), L"2.256.0", 2, L"is not a version as Windows Installer"},
        {"two_numbers", L"2.0", code.c_str(), code.c_str(), L"2.0", 2, L"is not a version as Windows Installer"},
    };
    for (const auto& c : cases) {
        ConfigReading reading = SampleReading();
        reading.appVersion = c.appVersion;
        // Filled in by hand, as if a package had been read, so the rules run without opening an
        // .msi file.
        PackageProperties package;
        package.read = true;
        package.productCode = c.productCode;
        package.upgradeCode = c.upgradeCode;
        package.productVersion = c.productVersion;
        const std::vector<Finding> findings = PackageFindings(reading, 23, package);
        EXPECT_EQ(c.exitCode, ExitCodeFor(findings)) << c.name << AllBrief(findings);
        EXPECT_TRUE(Mentions(findings, c.mentions)) << c.name << AllBrief(findings);
    }
    PackageProperties unread;
    // Windows gives this error the number 1620. A package that cannot be read is a warning only,
    // as nothing is known about its codes.
    unread.error = ERROR_INSTALL_PACKAGE_INVALID;
    const std::vector<Finding> findings = PackageFindings(SampleReading(), 23, unread);
    EXPECT_EQ(1, ExitCodeFor(findings)) << AllBrief(findings);
    EXPECT_TRUE(Mentions(findings, L"cannot be read as a Windows Installer package (error 1620)")) << AllBrief(findings);
    // The last extension decides, without regard to case. In setup.msi.exe the .msi is just part
    // of the name.
    EXPECT_TRUE(IsInstallerPackage(L"Driver\\Setup.MSI"));
    EXPECT_FALSE(IsInstallerPackage(L"setup.msi.exe"));
}

// ---- the installer's kind --------------------------------------------------------------

struct KindFindingCase {
    const char* name;
    const wchar_t* cmdName;
    // The verdict on name and content together: OtherContent when a file named .exe or .msi holds
    // something else, OtherName when it has neither extension.
    InstallerKind kind;
    // What the bytes are, whatever the name says. The advice depends on it: a package is to be
    // named .msi, a program .exe, and other content gets no new name.
    InstallerKind content;
    // Empty: no finding.
    const wchar_t* what;
    // The part of the finding that tells how to put it right.
    const wchar_t* mend;
};

const KindFindingCase KIND_FINDING_CASES[] = {
    {"program_named_exe", L"setup.exe", InstallerKind::Program, InstallerKind::Program, L"", L""},
    {"package_named_msi", L"setup.msi", InstallerKind::Package, InstallerKind::Package, L"", L""},
    {"package_named_exe", L"setup.exe", InstallerKind::OtherContent, InstallerKind::Package,
     L"CmdName \"setup.exe\" is a Windows Installer package, not a program as its name says",
     L"Name it setup.msi and set CmdName=setup.msi."},
    {"program_named_msi", L"setup.msi", InstallerKind::OtherContent, InstallerKind::Program,
     L"is a Windows program, not a Windows Installer package as its name says",
     L"Name it setup.exe and set CmdName=setup.exe."},
    {"package_named_exe_in_a_folder", L"Driver\\Setup.EXE", InstallerKind::OtherContent, InstallerKind::Package,
     L"is a Windows Installer package", L"Name it Driver\\Setup.msi and set CmdName=Driver\\Setup.msi."},
    {"text_named_exe", L"setup.exe", InstallerKind::OtherContent, InstallerKind::OtherContent,
     L"is neither a Windows program nor a Windows Installer package", L"Give the drive the installer itself"},
    {"program_named_hta", L"setup.hta", InstallerKind::OtherName, InstallerKind::Program,
     L"is named neither .exe nor .msi", L"It is a Windows program: name it setup.exe and set CmdName=setup.exe."},
    {"package_without_extension", L"setup", InstallerKind::OtherName, InstallerKind::Package,
     L"is named neither .exe nor .msi", L"It is a Windows Installer package: name it setup.msi and set CmdName=setup.msi."},
    // The dot of a folder's name is no extension of the file.
    {"program_in_a_dotted_folder", L"tools.v2\\setup", InstallerKind::OtherName, InstallerKind::Program,
     L"is named neither", L"name it tools.v2\\setup.exe and set CmdName=tools.v2\\setup.exe."},
    {"script_named_cmd", L"setup.cmd", InstallerKind::OtherName, InstallerKind::OtherContent,
     L"is named neither .exe nor .msi", L"Give the drive the installer itself"},
};

class InstallerKindFindingTest : public testing::TestWithParam<KindFindingCase> {};

// An installer that is not what its name says is an error on every drive, signed or not: the
// launcher judges it so at every start. A name of another kind only where start.exe is signed:
// an unsigned one starts it as it is. The finding says what the file is and how to name it.
TEST_P(InstallerKindFindingTest, SaysWhatTheFileIsAndHowToNameIt)
{
    const KindFindingCase& c = GetParam();
    // Each case runs for both kinds of launcher, because the signature changes the outcome for
    // OtherName and must change nothing for the other kinds.
    for (bool launcherSigned : {false, true}) {
        const std::vector<Finding> findings = InstallerKindFindings(c.cmdName, 18, c.kind, c.content, launcherSigned);
        if (*c.what == L'\0') {
            EXPECT_TRUE(findings.empty()) << c.name << AllBrief(findings);
            continue;
        }
        // False in one combination: a name of another kind with an unsigned launcher. The finding
        // is then information and says that the launcher starts the file; otherwise it is an error
        // and says that it does not.
        const bool refused = launcherSigned || c.kind != InstallerKind::OtherName;
        // An ASSERT, because the lines below read the first finding.
        ASSERT_EQ(1u, findings.size()) << c.name << AllBrief(findings);
        EXPECT_EQ(refused ? Severity::Error : Severity::Info, findings[0].severity) << c.name << launcherSigned;
        EXPECT_EQ(18u, findings[0].line) << c.name;
        EXPECT_TRUE(Mentions(findings, c.what)) << c.name << AllBrief(findings);
        EXPECT_TRUE(Mentions(findings, c.mend)) << c.name << AllBrief(findings);
        EXPECT_TRUE(Mentions(findings, refused ? L"the launcher does not start it" : L"the launcher starts it as it is"))
            << c.name << launcherSigned << AllBrief(findings);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, InstallerKindFindingTest, testing::ValuesIn(KIND_FINDING_CASES),
                         [](const testing::TestParamInfo<KindFindingCase>& info) { return info.param.name; });

// The first bytes of a program: a DOS header whose new-header offset leads to "PE" and a file header.
std::string ProgramHead()
{
    // 64 bytes of DOS header, 4 of signature and 20 of file header, 88 in all and zero except
    // where set below.
    std::string head(0x40 + 4 + 20, '\0');
    head[0] = 'M';
    head[1] = 'Z';
    // The four bytes at 0x3C hold the offset of the new header, lowest byte first. With the other
    // three left at zero this gives 0x40, right behind the DOS header.
    head[0x3C] = 0x40;
    // The length 4 is needed because the signature ends in two zero bytes. Without it the string
    // would stop after "PE", and the replacement would make the head two bytes shorter.
    head.replace(0x40, 4, std::string("PE\0\0", 4));
    return head;
}

// The 24 is 8 bytes of signature and 16 of text. The blank after \xE1 ends the escape; an "a"
// directly behind it would be taken as one more hexadecimal digit.
const std::string PACKAGE_HEAD("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 a compound file", 24);

// The file's content is read from the drive and judged as the launcher judges it.
TEST(CheckInstallerKind, ReadsTheFileAsTheLauncherDoes)
{
    const ScratchFolder folder;
    const struct {
        const char* name;
        const wchar_t* file;
        // A std::string and not a pointer, as the program's head contains zero bytes at which a C
        // string would end.
        std::string bytes;
        // Empty: no finding.
        const wchar_t* mentions;
    } cases[] = {
        {"program", L"setup.exe", ProgramHead(), L""},
        {"package", L"setup.msi", PACKAGE_HEAD, L""},
        {"package_named_exe", L"pkg.exe", PACKAGE_HEAD, L"Name it pkg.msi and set CmdName=pkg.msi."},
        {"program_named_msi", L"prog.msi", ProgramHead(), L"Name it prog.exe and set CmdName=prog.exe."},
        // "MZ" alone is no program: Windows refuses to start it.
        {"dos_signature_alone", L"mz.exe", "MZ the vendor's installer", L"is neither a Windows program nor"},
        {"empty", L"empty.exe", "", L"is neither a Windows program nor"},
    };
    for (const auto& c : cases) {
        folder.Write(c.file, c.bytes);
        // The false stands for an unsigned launcher. It makes no difference here, since each name
        // ends in .exe or .msi and a signature matters only for other names.
        const std::vector<Finding> findings = CheckInstallerKind(folder.File(c.file), c.file, 18, false);
        if (*c.mentions == L'\0') {
            EXPECT_TRUE(findings.empty()) << c.name << AllBrief(findings);
        } else {
            EXPECT_TRUE(Mentions(findings, c.mentions)) << c.name << AllBrief(findings);
            EXPECT_EQ(2, ExitCodeFor(findings)) << c.name;
        }
    }
    // This file is never written. Error 2 is how Windows says that a file was not found, and an
    // installer that cannot be read counts as an error.
    const std::vector<Finding> missing = CheckInstallerKind(folder.File(L"gone.exe"), L"gone.exe", 18, false);
    EXPECT_TRUE(Mentions(missing, L"the installer cannot be read (Windows error 2)")) << AllBrief(missing);
    EXPECT_EQ(2, ExitCodeFor(missing));
}

// Windows Installer takes a component's GUID only in braces and in upper case; an empty one
// leaves the component unregistered. A package of many faulty components is told by its first ten.
TEST(PackageFindings, EachComponentsGuidAsWindowsInstallerTakesIt)
{
    const PackageComponent good = {L"Application", L"{8E0E0152-BB85-4F25-996F-2D16F94557CD}"};
    // A malformed GUID is an error, an empty one a warning, whether it is written as nothing or as
    // a pair of braces. The cases with a good component in front show that the finding names the
    // faulty one.
    const struct {
        const char* name;
        std::vector<PackageComponent> components;
        int exitCode;
        const wchar_t* mentions;
    } cases[] = {
        {"good", {good, {L"Help", L"{0C9F6A2B-7E51-4D3A-9B8C-1F2E3D4C5B6A}"}}, 0, L""},
        {"lower_case", {good, {L"Help", L"{0c9f6a2b-7e51-4d3a-9b8c-1f2e3d4c5b6a}"}}, 2,
         L"component \"Help\": its GUID (ComponentId) \"{0c9f6a2b-7e51-4d3a-9b8c-1f2e3d4c5b6a}\" is not one as Windows "
         L"Installer takes it"},
        {"without_braces", {{L"Help", L"0C9F6A2B-7E51-4D3A-9B8C-1F2E3D4C5B6A"}}, 2, L"is not one as Windows Installer"},
        {"empty", {good, {L"Cleanup", L""}}, 1, L"component \"Cleanup\" has an empty GUID (ComponentId)"},
        {"empty_in_braces", {{L"Cleanup", L"{}"}}, 1, L"has an empty GUID (ComponentId \"{}\")"},
    };
    // Any well-formed GUID does for the product and upgrade codes, so that they add no findings of
    // their own.
    const std::wstring code = good.code;
    for (const auto& c : cases) {
        PackageProperties package;
        package.read = true;
        package.productCode = code;
        package.upgradeCode = code;
        package.productVersion = L"2.0.0";
        package.components = c.components;
        const std::vector<Finding> findings = PackageFindings(SampleReading(), 0, package);
        EXPECT_EQ(c.exitCode, ExitCodeFor(findings)) << c.name << AllBrief(findings);
        EXPECT_TRUE(*c.mentions == L'\0' || Mentions(findings, c.mentions)) << c.name << AllBrief(findings);
    }
    PackageProperties many;
    many.read = true;
    many.productCode = code;
    many.upgradeCode = code;
    for (int i = 0; i < 12; ++i) {
        // Part0 to Part10 are empty in braces, which is a warning; Part11 is malformed, which is
        // an error. Ten are told, so that error lies among the two left over and must show in the
        // closing finding.
        many.components.push_back({L"Part" + std::to_wstring(i), i < 11 ? L"{}" : L"{lower-case}"});
    }
    const std::vector<Finding> findings = PackageFindings(SampleReading(), 0, many);
    // Ten components and the closing finding. ProductVersion is left unset here and the sample has
    // no AppVersion, so nothing about the version may be added to the count.
    EXPECT_EQ(11u, findings.size()) << AllBrief(findings);
    EXPECT_TRUE(Mentions(findings, L"The installer package has 2 more components whose GUID is empty or not as "
                                   L"Windows Installer takes it.")) << AllBrief(findings);
    // The untold ones hold an error: the closing finding is one.
    EXPECT_EQ(Severity::Error, findings.back().severity) << AllBrief(findings);

    // What crosses from the child that reads the package gives the same findings, good ones left
    // out, the untold ones short: thousands of components in a few lines.
    for (std::size_t count : {0u, 12u, 5000u}) {
        // Takes over the codes of the package above and replaces its components.
        PackageProperties full = many;
        full.components.clear();
        for (std::size_t i = 0; i < count; ++i) {
            // Good, empty and malformed take turns. Of 12 components 8 are faulty, few enough to
            // be told one by one; of 5000 it is 3333, so ten are told and 3323 are left for the
            // closing finding.
            full.components.push_back({L"Part" + std::to_wstring(i), i % 3 == 0 ? good.code : i % 3 == 1 ? L"" : L"{x}"});
        }
        PackageProperties crossed = full;
        crossed.components = ComponentsToJudge(full.components);
        const std::vector<Finding> direct = PackageFindings(SampleReading(), 0, full);
        const std::vector<Finding> reduced = PackageFindings(SampleReading(), 0, crossed);
        // Compares severity, line, text and order in one go, so the reduced list may not change
        // even the number in the closing finding.
        EXPECT_EQ(AllBrief(direct), AllBrief(reduced)) << count;
        std::size_t characters = 0;
        for (const PackageComponent& component : crossed.components) {
            characters += component.name.size() + component.code.size();
        }
        // For 5000 components the 3333 faulty ones still have to be counted, so this bound leaves
        // little more than one character for each. Sending their full names would exceed it.
        EXPECT_LT(characters, 4000u) << count;
    }
}

TEST(ValueFindings, CarryTheLinesOfTheirKeys)
{
    ConfigReading reading = SampleReading();
    reading.vidText = L"XYZ";
    reading.cmdParam.clear();
    reading.deviceError.defaultText.clear();
    // Clearing Default alone would give mere information while every language has its own text.
    // One language without a text turns it into a fault, here and for [InstallError] below.
    reading.deviceError.ownTexts[0].clear();
    reading.installError.defaultText.clear();
    reading.installError.ownTexts[0].clear();
    const std::vector<IniLine> lines =
        ScanIniLines(L"[Device]\r\n\r\nvid=XYZ\r\nCmdParam=\r\n[InstallError]\r\nDefault=\r\n[DeviceError]\r\nDefault=\r\n");
    const std::vector<Finding> findings = ValueFindings(reading, lines, InstallerFile::File);
    EXPECT_EQ(2, ExitCodeFor(findings));
    std::vector<unsigned> badLines;
    for (const Finding& finding : findings) {
        // Information is left out, so only warnings and errors have to carry the lines listed
        // below.
        if (finding.severity != Severity::Info) {
            badLines.push_back(finding.line);
        }
    }
    EXPECT_EQ((std::vector<unsigned>{3, 4, 8, 6}), badLines);
}

TEST(SilencesElevationPrompt, PackagesWithoutAnyUserInterface)
{
    // Both the name and the switch count. The name has to end in .msi, so "msi" alone does not
    // qualify. The switch may start with a slash or a hyphen and stand anywhere among the
    // parameters, but is compared as a whole: /quietly is not /quiet. /passive and /qb still show
    // something and so do not silence the prompt.
    const struct {
        const wchar_t* cmdName;
        const wchar_t* cmdParam;
        bool silenced;
    } cases[] = {
        {L"setup.msi", L"/qn", true},
        {L"setup.msi", L"/q", true},
        {L"setup.msi", L"-quiet", true},
        {L"Driver\\SETUP.MSI", L"/norestart /qn+", true},
        {L"setup.msi", L"/passive", false},
        {L"setup.msi", L"/qb", false},
        {L"setup.msi", L"/quietly", false},
        {L"setup.exe", L"/qn", false},  // another installer's own switch
        {L"msi", L"/qn", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.silenced, SilencesElevationPrompt(c.cmdName, c.cmdParam)) << c.cmdName << L" " << c.cmdParam;
    }
}

TEST(DescribeSettings, NamesTheDefaultsOfAMissingFile)
{
    ConfigReading reading = SampleReading();
    reading.cmdName.clear();
    // Clears what the boxes show and leaves ownTexts filled, so "empty error texts" has to come
    // from boxTexts.
    for (std::wstring& text : reading.deviceError.boxTexts) {
        text.clear();
    }
    EXPECT_EQ(L"camera check forced, VID 0D64, PID 5566, no installer, empty error texts", DescribeSettings(reading));
}

TEST(BoxLines, OneLinePerLanguageWithCaptionAndTextForEachBox)
{
    ConfigReading reading = SampleReading();
    reading.installError.boxTexts[0].clear();
    std::vector<std::wstring> lines = BoxLines(reading);
    // Thirty lines for the camera boxes come first, then thirty for the installation boxes, each
    // group in the order of the language codes. An ASSERT, as the lines below read up to element
    // 45.
    ASSERT_EQ(60u, lines.size());
    EXPECT_EQ(L"box ja: caption \"Vexmor Plurivo Tolva\", text \"text ja\"", lines[15]);
    // Element 30 is the first of the second group, nl. Its text was cleared above, yet it keeps
    // its line with "none", so the positions after it do not shift: ja is at 30 + 15 = 45.
    EXPECT_EQ(L"installation box nl: none", lines[30]);
    EXPECT_EQ(L"installation box ja: caption \"Vexmor Plurivo Tolva\", text \"failed ja\"", lines[45]);

    // With no text in any language the whole second group goes away, instead of thirty lines
    // saying "none".
    reading.installError = NoTexts();
    lines = BoxLines(reading);
    EXPECT_EQ(30u, lines.size()) << "no installation boxes without [InstallError]";
}

// ---- report -----------------------------------------------------------------------------

TEST(Report, ExitCodeIsTheWorstSeverity)
{
    const Finding info{Severity::Info, 0, L"i"};
    const Finding warning{Severity::Warning, 0, L"w"};
    const Finding error{Severity::Error, 7, L"e"};
    EXPECT_EQ(0, ExitCodeFor({}));
    EXPECT_EQ(0, ExitCodeFor({info}));
    EXPECT_EQ(1, ExitCodeFor({info, warning}));
    // The error comes first here and in the middle below: the worst finding decides, wherever it
    // stands in the list.
    EXPECT_EQ(2, ExitCodeFor({error, warning}));
    EXPECT_EQ(2, ExitCodeFor({warning, error, info}));
    EXPECT_EQ(L"error: line 7: e", FormatFinding(error));
    Finding inAutorun = error;
    inAutorun.file = AUTORUN_FILE;
    EXPECT_EQ(L"error: autorun.inf line 7: e", FormatFinding(inAutorun));
    EXPECT_EQ(L"warning: w", FormatFinding(warning));
    // Information does not count against the drive. The summary below counts errors and warnings
    // apart and uses the singular for one.
    EXPECT_EQ(L"All well.", FormatSummary({info}));
    EXPECT_EQ(L"1 error, 2 warnings.", FormatSummary({warning, error, warning}));
}

TEST(Report, LongQuotesAreCutBetweenCharacters)
{
    EXPECT_EQ(L"\"short\"", Quoted(L"short"));
    // Sixty characters are quoted in full at most. One more brings the dots and the full length,
    // which tells the reader how much is missing.
    EXPECT_EQ(L"\"" + std::wstring(60, L'a') + L"...\" (61 characters)", Quoted(std::wstring(61, L'a')));
    // On Windows each of the two symbols takes two wchar_t, so the length is 59 + 4 = 63. A cut at
    // 60 would fall in the middle of the first pair, so the quote has to stop at 59.
    const std::wstring pairs = std::wstring(59, L'a') + L"\U0001F4F7\U0001F4F7";
    EXPECT_EQ(L"\"" + std::wstring(59, L'a') + L"...\" (63 characters)", Quoted(pairs)) << "no half surrogate pair";
}

// ---- autorun.inf --------------------------------------------------------------------------

TEST(AutorunValues, OpenIsCutAsACommandLine)
{
    // Without quotes the program ends at the first blank; with them it ends at the closing quote,
    // or at the end of the text if that is missing. A single leading backslash is dropped, since
    // it means the root of the drive, while the two of a network path are kept.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"start.exe", L"start.exe"},
        {L"Camera\\start.exe /x y", L"Camera\\start.exe"},
        {L"\"My Camera\\start.exe\" /x", L"My Camera\\start.exe"},
        {L"\\start.exe", L"start.exe"},
        {L"\\\\pc\\share\\start.exe", L"\\\\pc\\share\\start.exe"},
        {L"\"start.exe", L"start.exe"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.second, ProgramOfOpenValue(c.first)) << testing::PrintToString(c.first);
    }
}

TEST(AutorunValues, IconGivesFileAndIndex)
{
    struct Case {
        const wchar_t* value;
        const wchar_t* file;
        int index;
        bool valid;
    };
    // The file is given even when the index is wrong. The index is 0 if there is no comma; blanks
    // around the comma are ignored and negative numbers are accepted. A comma with nothing, a word
    // or a number too large for an int behind it makes the index invalid and leaves it at 0.
    const Case cases[] = {
        {L"start.exe,0", L"start.exe", 0, true},
        {L"start.exe", L"start.exe", 0, true},
        {L"Camera\\start.exe , 2", L"Camera\\start.exe", 2, true},
        {L"start.exe,-101", L"start.exe", -101, true},
        {L"start.exe,one", L"start.exe", 0, false},
        {L"start.exe,", L"start.exe", 0, false},
        {L"start.exe,99999999999", L"start.exe", 0, false},
    };
    for (const Case& c : cases) {
        const IconValue value = ParseIconValue(c.value);
        EXPECT_EQ(c.file, value.file) << testing::PrintToString(c.value);
        EXPECT_EQ(c.valid, value.indexValid) << testing::PrintToString(c.value);
        EXPECT_EQ(c.index, value.index) << testing::PrintToString(c.value);
    }
}

TEST(AutorunValues, PathsStayOnTheDrive)
{
    // Differs from PlaceOfCmdName in one point: a single leading backslash is inside here, because
    // autorun.inf may name a file from the root of the drive, while for CmdName it is Rooted.
    const std::pair<const wchar_t*, CmdNamePlace> cases[] = {
        {L"start.exe", CmdNamePlace::Inside},
        {L"\\Camera\\start.exe", CmdNamePlace::Inside},
        {L"Camera/../start.exe", CmdNamePlace::Inside},
        {L"", CmdNamePlace::Empty},
        {L"..\\start.exe", CmdNamePlace::Escapes},
        {L"Camera\\..\\..\\start.exe", CmdNamePlace::Escapes},
        {L"C:\\Windows\\notepad.exe", CmdNamePlace::DriveLetter},
        {L"C:start.exe", CmdNamePlace::DriveLetter},
        {L"\\\\pc\\share\\start.exe", CmdNamePlace::NetworkPath},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.second, PlaceOnDrive(c.first)) << testing::PrintToString(c.first);
    }
    EXPECT_EQ(L"", FolderOfDrivePath(L"start.exe"));
    // The result has no leading separator, uses backslashes throughout and ends in one, so a file
    // name can be appended directly. A file in the root gives an empty string.
    EXPECT_EQ(L"Camera\\Tools\\", FolderOfDrivePath(L"\\Camera/Tools\\start.exe"));
    EXPECT_TRUE(NamesLauncher(L"Camera\\START.EXE"));
    // The last part of the path is compared as a whole. restart.exe merely ends in the launcher's
    // name, and in the path below start.exe is a folder.
    EXPECT_FALSE(NamesLauncher(L"Camera\\restart.exe"));
    EXPECT_FALSE(NamesLauncher(L"start.exe\\setup.exe"));
}

const StructureCase AUTORUN_STRUCTURE_CASES[] = {
    {"known_keys_any_case",
     L"[AutoRun]\r\nOPEN=start.exe\r\nicon=start.exe,0\r\nLabel=Cam\r\naction=Start\r\nUseAutoPlay=1\r\n"
     L"shellexecute=x\r\nshell=go\r\nshell\\go=&Go\r\nshell\\go\\command=start.exe\r\nCustomEvent=e\r\n"
     L"[Content]\r\nMusicFiles=0\r\n[IgnoreContentPaths]\r\n\\Driver\r\n[DeviceInstall]\r\nDriverPath=a\r\nDriverPath=b\r\n",
     {}, L""},
    {"unknown_key", L"[autorun]\r\nname=Cam\r\n", {"error 2 unknown key \"name\" in [autorun]"}, L"ignores it"},
    {"verb_with_a_blank", L"[autorun]\r\nshell\\my verb\\command=x\r\n", {"error 2 unknown key"}, L""},
    {"unknown_key_in_content", L"[autorun]\r\n[Content]\r\nTextFiles=1\r\n", {"error 3 unknown key"}, L"[Content]"},
    {"unknown_section", L"[autorun]\r\n[autorun.amd64]\r\nopen=x\r\n", {"error 2 unknown section"}, L"[autorun.amd64]"},
    {"key_before_any_section", L"label=Cam\r\n[autorun]\r\n", {"error 1 key \"label\" stands"}, L"before any section"},
    {"no_autorun_section", L"[Content]\r\nMusicFiles=0\r\n", {"error 0 autorun.inf has no [autorun]"}, L""},
    {"broken_header", L"[autorun\r\nopen=x\r\n", {"error 1 \"[\" without \"]\"", "error 2 key \"open\" stands",
                                                    "error 0 autorun.inf has no"}, L""},
    {"key_given_twice", L"[autorun]\r\nlabel=A\r\nLABEL=B\r\n", {"warning 3 key \"LABEL\" in [autorun] given again"},
     L"first at line 2"},
};

class AutorunStructureTest : public testing::TestWithParam<StructureCase> {};

TEST_P(AutorunStructureTest, ReportsWhatWindowsIgnores)
{
    const StructureCase& c = GetParam();
    const std::vector<Finding> findings = AutorunStructureFindings(ScanIniLines(c.file));
    // Guards the common index of the loop below, as in StructureTest.
    ASSERT_EQ(c.findings.size(), findings.size()) << c.name << AllBrief(findings);
    for (std::size_t i = 0; i < findings.size(); ++i) {
        EXPECT_EQ(0u, Brief(findings[i]).rfind(c.findings[i], 0)) << c.name << AllBrief(findings);
    }
    EXPECT_TRUE(*c.mentions == L'\0' || Mentions(findings, c.mentions)) << c.name << AllBrief(findings);
}

INSTANTIATE_TEST_SUITE_P(Files, AutorunStructureTest, testing::ValuesIn(AUTORUN_STRUCTURE_CASES),
                         [](const testing::TestParamInfo<StructureCase>& info) { return info.param.name; });

TEST(AutorunLabel, LongerThanWindowsShowsIsAnError)
{
    // A label of exactly the shown length must pass, and so must one with a letter outside ASCII.
    EXPECT_TRUE(LabelFindings(std::wstring(LABEL_SHOWN_CHARS, L'a'), 3).empty());
    EXPECT_TRUE(LabelFindings(L"Kamera f\u00FCr Alle", 3).empty());
    // 33 characters, one more than is shown.
    const std::vector<Finding> findings = LabelFindings(L"Vexmor Plurivo Tolva camera drive", 3);
    ASSERT_EQ(1u, findings.size());
    EXPECT_EQ(Severity::Error, findings[0].severity);
    EXPECT_EQ(3u, findings[0].line);
    EXPECT_NE(std::wstring::npos, findings[0].text.find(L"33 characters")) << Brief(findings[0]);
    // The finding also quotes what is left of the label, its first 32 characters: the last "e" of
    // "drive" is gone.
    EXPECT_NE(std::wstring::npos, findings[0].text.find(L"\"Vexmor Plurivo Tolva camera driv\"")) << Brief(findings[0]);
}

} // namespace
