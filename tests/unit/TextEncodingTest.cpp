/*
 * Checks how the bytes of a text file are classified, which findings follow from that, and how the
 * bytes become text for scanning. One table of byte strings serves two tests: DetectEncoding must
 * give the expected encoding and lines, and EncodingFindings must turn each of those reports into
 * the right exit code and line. The remaining tests look at the wording for UTF-8 with a mark, at
 * UTF-16 of odd length and at DecodeForScan.
 */
#include "checkdrive/text/TextEncoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// One file content and the report expected for it. firstLine counts from 1 and is 0 when there is
// no line to point at; lineCount is the number of lines affected, not of characters.
struct EncodingCase {
    const char* name;
    std::string bytes;
    FileEncoding encoding;
    unsigned firstLine;
    unsigned lineCount;
};

// Writes each UTF-16 unit low byte first, whatever the machine's own order: U+30AB becomes AB 30.
// With `mark` false the FF FE in front is left out.
std::string Utf16Le(const std::u16string& text, bool mark = true)
{
    std::string bytes = mark ? "\xFF\xFE" : "";
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

const EncodingCase ENCODING_CASES[] = {
    {"ascii", "[Device]\r\nCmdName=setup.exe\r\n", FileEncoding::Ascii, 0, 0},
    {"ascii_with_tab_and_ctrl_z", "[Device]\r\n\tForce=1\r\n\x1A", FileEncoding::Ascii, 0, 0},
    {"utf16le_with_mark", Utf16Le(u"[DeviceError]\r\nja=\u30ab\u30e1\u30e9\r\n"), FileEncoding::Utf16Le, 0, 0},
    {"utf16le_with_zero_character", Utf16Le(u"[Device]\r\nA=1\r\nB=\0x"s), FileEncoding::Binary, 3, 1},
    {"utf16be_with_mark", "\xFE\xFF\0[\0D", FileEncoding::Utf16Be, 0, 0},
    {"utf16le_without_mark", Utf16Le(u"[Device]\r\nForce=1\r\n", false), FileEncoding::Utf16NoMark, 0, 0},
    {"utf8_with_mark_ascii", "\xEF\xBB\xBF[Device]\r\nForce=1\r\n", FileEncoding::Utf8WithMark, 0, 0},
    {"utf8_with_mark_umlaut", "\xEF\xBB\xBF[DeviceError]\r\nde=Kamera \xC3\xBC\r\n", FileEncoding::Utf8WithMark, 2, 1},
    {"utf8_lines_counted", "[DeviceError]\r\nde=\xC3\xBC\r\nen=x\r\nfr=\xC3\xA9 \xC3\xA9\r\n", FileEncoding::Utf8, 2, 2},
    {"utf8_lf_only", "[DeviceError]\nen=x\nja=\xE3\x82\xAB\n", FileEncoding::Utf8, 3, 1},
    {"utf8_lone_cr_ends_a_line", "[DeviceError]\ren=x\rja=\xE3\x82\xAB", FileEncoding::Utf8, 3, 1},
    {"ansi_latin1", "[DeviceError]\r\nde=Kamera nicht angeschlossen, \xFC\r\n", FileEncoding::Ansi, 2, 1},
    {"ansi_cut_utf8_sequence", "[DeviceError]\r\nja=\xE3\x82\r\n", FileEncoding::Ansi, 2, 1},
    {"ansi_overlong_utf8", "[DeviceError]\r\nen=\xC0\xAF\r\n", FileEncoding::Ansi, 2, 1},
    {"ansi_utf8_surrogate", "[DeviceError]\r\nen=\xED\xA0\x80\r\n", FileEncoding::Ansi, 2, 1},
    {"ansi_after_utf8_mark", "\xEF\xBB\xBF[DeviceError]\r\nde=\xFC\r\n", FileEncoding::Ansi, 2, 1},
    {"binary_zero_byte", "[Device]\r\nForce=1\0\r\n"s, FileEncoding::Binary, 2, 1},
    {"binary_control_byte", "[Device]\r\n\r\nForce=\x01\r\n", FileEncoding::Binary, 3, 1},
};

class EncodingTest : public testing::TestWithParam<EncodingCase> {};

TEST_P(EncodingTest, DetectsEncodingAndLines)
{
    const EncodingCase& c = GetParam();
    const EncodingReport report = DetectEncoding(c.bytes);
    // Compared as integers, so that a failure prints readable values.
    EXPECT_EQ(static_cast<int>(c.encoding), static_cast<int>(report.encoding)) << c.name;
    EXPECT_EQ(c.firstLine, report.firstLine) << c.name;
    EXPECT_EQ(c.lineCount, report.lineCount) << c.name;
}

// Names each test after its case instead of its index, so the names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, EncodingTest, testing::ValuesIn(ENCODING_CASES),
                         [](const testing::TestParamInfo<EncodingCase>& info) { return info.param.name; });

TEST(EncodingFindings, OnlyUtf16LeWithMarkAndAsciiAreFine)
{
    for (const EncodingCase& c : ENCODING_CASES) {
        const EncodingReport report = DetectEncoding(c.bytes);
        const std::vector<Finding> findings = EncodingFindings(report, L"TolvaDevice.Inf", L"the launcher");
        // Even a file that is fine yields a finding, and findings[0] is read below, so an empty
        // list has to stop the test here.
        ASSERT_FALSE(findings.empty()) << c.name;
        const bool fine = c.encoding == FileEncoding::Ascii || c.encoding == FileEncoding::Utf16Le;
        // The exit code is 0 for the two accepted encodings and 2 for all others in the table.
        EXPECT_EQ(fine ? 0 : 2, ExitCodeFor(findings)) << c.name;
        // A section lost behind a UTF-8 mark is the first thing to fix.
        EXPECT_EQ(report.sectionBehindMark ? 1 : c.firstLine, findings[0].line) << c.name;
    }
}

TEST(EncodingFindings, Utf8WithAMarkSaysWhatWindowsMakesOfIt)
{
    const struct {
        const char* name;
        std::string bytes;
        unsigned line;
        bool sectionLost;
        const wchar_t* garbled;  // null: no non-ASCII text
    } cases[] = {
        {"section_on_line_1", "\xEF\xBB\xBF[Device]\r\nForce=0\r\n", 1, true, nullptr},
        {"section_after_blanks", "\xEF\xBB\xBF  [Device]\r\nForce=0\r\n", 1, true, nullptr},
        {"comment_on_line_1", "\xEF\xBB\xBF; made by hand\r\n[Device]\r\nForce=0\r\n", 0, false, nullptr},
        {"section_and_umlauts", "\xEF\xBB\xBF[DeviceError]\r\nde=\xC3\xBC\r\nat=\xC3\xBC\r\n", 1, true,
         L"the non-ASCII characters on line 2 and on 1 more line come out garbled"},
        {"comment_and_umlaut", "\xEF\xBB\xBF; x\r\n[DeviceError]\r\nde=\xC3\xBC\r\n", 3, false,
         L"the non-ASCII characters come out garbled"},
    };
    for (const auto& c : cases) {
        const EncodingReport report = DetectEncoding(c.bytes);
        ASSERT_EQ(FileEncoding::Utf8WithMark, report.encoding) << c.name;
        EXPECT_FALSE(IsReadableText(report.encoding)) << c.name << ": no values as Wine, not Windows, reads them";
        const std::vector<Finding> findings = EncodingFindings(report, L"TolvaDevice.Inf", L"the launcher");
        // A lost section and garbled characters are told in one finding, not two.
        ASSERT_EQ(1u, findings.size()) << c.name;
        EXPECT_EQ(c.line, findings[0].line) << c.name;
        EXPECT_EQ(c.sectionLost, findings[0].text.find(L"does not see the keys") != std::wstring::npos) << c.name;
        EXPECT_EQ(c.garbled != nullptr, findings[0].text.find(L"garbled") != std::wstring::npos) << c.name;
        if (c.garbled != nullptr) {
            EXPECT_NE(std::wstring::npos, findings[0].text.find(c.garbled)) << c.name << ": " << testing::PrintToString(findings[0].text);
        }
    }
}

TEST(EncodingFindings, OddUtf16LengthIsAWarning)
{
    // The mark and ten characters make 22 bytes, and the extra one makes 23. The encoding is still
    // recognised, and the exit code is 1, between fine and wrong.
    const EncodingReport report = DetectEncoding(Utf16Le(u"[Device]\r\n") + "x");
    EXPECT_EQ(FileEncoding::Utf16Le, report.encoding);
    EXPECT_TRUE(report.oddLength);
    EXPECT_EQ(1, ExitCodeFor(EncodingFindings(report, L"TolvaDevice.Inf", L"the launcher")));
}

TEST(DecodeForScan, KeepsNamesAndLineEnds)
{
    // The mark does not appear in the decoded text. For UTF-8 each byte becomes one character, C3
    // BC giving U+00C3 U+00BC, which keeps ASCII names and line ends intact.
    EXPECT_EQ(L"[DeviceError]\r\nja=\u30ab", DecodeForScan(Utf16Le(u"[DeviceError]\r\nja=\u30ab"), FileEncoding::Utf16Le));
    EXPECT_EQ(L"de=\u00c3\u00bc", DecodeForScan("de=\xC3\xBC", FileEncoding::Utf8)) << "byte by byte";
    EXPECT_EQ(L"[D", DecodeForScan(Utf16Le(u"[D") + "x", FileEncoding::Utf16Le)) << "half a character dropped";
}

} // namespace
