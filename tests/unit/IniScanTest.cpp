/*
 * Checks how INI text is cut into numbered lines, each a section, a broken header or a key. A
 * table pairs small texts with the lines expected; for each, the scan's result is turned by
 * Describe into compact strings and compared as a whole list, so a missing, extra or reordered
 * line fails too. A separate test scans a very long value, which the table's literals would not
 * suit.
 */
#include "checkdrive/text/IniScan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One line in a compact form: "3 key [Device] CmdName=setup.exe", "5 section Device",
// "7 broken [Device", "1 key - Force" for a key before any section, "4 key [Device] en"
// for a key without "=".
std::wstring Describe(const std::vector<IniLine>& lines, const IniLine& line)
{
    const std::wstring number = std::to_wstring(line.number) + L" ";
    switch (line.kind) {
    case IniLineKind::Section:
        // The raw text between the brackets is shown only where it differs from the name: "[
        // Device ]" gives "section Device as [ Device ]".
        return number + L"section " + line.name + (line.value != line.name ? L" as [" + line.value + L"]" : L"");
    case IniLineKind::BrokenSection:
        return number + L"broken " + line.name;
    case IniLineKind::Key:
        break;
    }
    // NO_SECTION is tested first, so a section is looked up only for a key that has one. The "="
    // depends on hasEquals, not on the value, which keeps "fr=" (empty value) apart from "en" (no
    // equals sign).
    return number + L"key " + (line.section != NO_SECTION ? L"[" + SectionOfLine(lines, line) + L"] " : L"- ") + line.name +
           (line.hasEquals ? L"=" + line.value : L"");
}

struct ScanCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    const wchar_t* text;
    std::vector<std::wstring> lines;
};

const ScanCase SCAN_CASES[] = {
    {"crlf", L"[Device]\r\nCmdName=setup.exe\r\nCmdParam=/S\r\n",
     {L"1 section Device", L"2 key [Device] CmdName=setup.exe", L"3 key [Device] CmdParam=/S"}},
    {"lf_and_lone_cr", L"[Device]\nForce=1\rVID=0D64",
     {L"1 section Device", L"2 key [Device] Force=1", L"3 key [Device] VID=0D64"}},
    {"blank_lines_and_comments_count", L"; comment\r\n\r\n  \t\r\n[Device]\r\n ; Force=0\r\nPID=5566\r\n",
     {L"4 section Device", L"6 key [Device] PID=5566"}},
    {"blanks_trimmed", L"  [DeviceError]  \r\n  de  =  Text mit  Blanks  \r\n",
     {L"1 section DeviceError", L"2 key [DeviceError] de=Text mit  Blanks"}},
    {"blanks_inside_brackets", L"[ Device ]\r\nForce=1", {L"1 section Device as [ Device ]", L"2 key [Device] Force=1"}},
    {"name_runs_to_last_bracket", L"[Device] ; x]\r\n", {L"1 section Device] ; x"}},
    {"text_after_bracket_ignored", L"[Device] ; main\r\nA=1", {L"1 section Device", L"2 key [Device] A=1"}},
    {"keys_before_any_section", L"Force=0\r\n[Device]\r\n", {L"1 key - Force=0", L"2 section Device"}},
    {"broken_header_keeps_section", L"[Device]\r\n[DeviceError\r\nde=x\r\n",
     {L"1 section Device", L"2 broken [DeviceError", L"3 key [Device] de=x"}},
    {"no_equals_and_empty_name", L"[DeviceError]\r\nen\r\n=text\r\nfr=\r\n",
     {L"1 section DeviceError", L"2 key [DeviceError] en", L"3 key [DeviceError] =text", L"4 key [DeviceError] fr="}},
    {"first_equals_splits", L"[Device]\r\nCmdParam=/D=C:\\x", {L"1 section Device", L"2 key [Device] CmdParam=/D=C:\\x"}},
    {"empty", L"", {}},
};

class ScanTest : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanTest, CutsLinesAsTheIniReaderDoes)
{
    const ScanCase& c = GetParam();
    std::vector<std::wstring> described;
    const std::vector<IniLine> lines = ScanIniLines(c.text);
    for (const IniLine& line : lines) {
        described.push_back(Describe(lines, line));
    }
    EXPECT_EQ(c.lines, described) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Texts, ScanTest, testing::ValuesIn(SCAN_CASES),
                         [](const testing::TestParamInfo<ScanCase>& info) { return info.param.name; });

TEST(ScanIniLines, OneHugeLineIsOneKey)
{
    const std::vector<IniLine> lines = ScanIniLines(L"[Device]\r\nAppName=" + std::wstring(100000, L'a'));
    // Stops here on a wrong count, since lines[1] is read next.
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(100000u, lines[1].value.size());
}

} // namespace
