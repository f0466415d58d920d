/*
 * Checks how vendor and product values are cut out of a Windows device identifier and compared
 * with a wanted pair. Each table row becomes its own test, in which the values that
 * ValueAfterMarker really extracted are checked and then passed on to VidPidMatches, so extraction
 * and comparison are tested as a chain. A second test calls the comparison directly, for pairs the
 * table does not reach.
 */
#include "common/TextRules.h"
#include "device/VidPidMatch.h"

#include <gtest/gtest.h>

namespace {

struct IdentifierCase {
    const char* name;
    const wchar_t* identifier;
    const wchar_t* vendor;
    const wchar_t* product;
    bool matchesDefault;  // against VID 0D64 and PID 5566
};

// Markers are case-sensitive but values are not: "vid_0d64" gives an empty vendor, while
// "VID_0d64" gives "0d64", which still matches 0D64. A value ends after four characters, so
// "0D64FF" gives "0D64"; one cut off by the end of the string stays short, as "0D6".
const IdentifierCase IDENTIFIER_CASES[] = {
    {"usual", L"USB\\VID_0D64&PID_5566\\0001", L"0D64", L"5566", true},
    {"lower_case_values", L"USB\\VID_0d64&PID_5566\\0001", L"0d64", L"5566", true},
    {"lower_case_markers", L"usb\\vid_0d64&pid_5566\\0001", L"", L"", false},
    {"no_pid", L"USB\\VID_0D64\\0001", L"0D64", L"", false},
    {"no_vid", L"USB\\PID_5566\\0001", L"", L"5566", false},
    {"vid_cut_short", L"USB\\PID_5566&VID_0D6", L"0D6", L"5566", false},
    {"vid_marker_ends_id", L"USB\\PID_5566&VID_", L"", L"5566", false},
    {"pid_first", L"USB\\PID_5566&VID_0D64\\0001", L"0D64", L"5566", true},
    {"doubled_vid_first_counts", L"USB\\VID_1234&VID_0D64&PID_5566", L"1234", L"5566", false},
    {"doubled_vid_first_matches", L"USB\\VID_0D64&VID_1234&PID_5566", L"0D64", L"5566", true},
    {"other_camera", L"USB\\VID_046D&PID_0825\\ABC", L"046D", L"0825", false},
    {"long_values_cut_to_four", L"USB\\VID_0D64FF&PID_556677", L"0D64", L"5566", true},
    {"empty", L"", L"", L"", false},
    {"internal_disk", L"PCI\\VEN_8086&DEV_2922", L"", L"", false},
};

class IdentifierTest : public testing::TestWithParam<IdentifierCase> {};

TEST_P(IdentifierTest, ExtractsAndMatches)
{
    const IdentifierCase& c = GetParam();
    const std::wstring vendor = ValueAfterMarker(c.identifier, VID_MARKER);
    const std::wstring product = ValueAfterMarker(c.identifier, PID_MARKER);
    EXPECT_EQ(c.vendor, vendor);
    EXPECT_EQ(c.product, product);
    EXPECT_EQ(c.matchesDefault, VidPidMatches(vendor, product, L"0D64", L"5566"));
}

// GoogleTest needs unique names of letters, digits and underscores here, which limits what a row
// may be called.
INSTANTIATE_TEST_SUITE_P(Identifiers, IdentifierTest, testing::ValuesIn(IDENTIFIER_CASES),
                         [](const testing::TestParamInfo<IdentifierCase>& info) { return info.param.name; });

TEST(VidPidMatches, ComparesWholeValuesFoldingAsciiOnly)
{
    EXPECT_TRUE(VidPidMatches(L"0d64", L"55aa", L"0D64", L"55AA"));
    EXPECT_FALSE(VidPidMatches(L"0D6", L"5566", L"0D6", L"")) << "an empty value never matches";
    // Equal empty vendors still fail, so a device without a marker cannot match an empty setting.
    EXPECT_FALSE(VidPidMatches(L"", L"5566", L"", L"5566"));
    EXPECT_TRUE(VidPidMatches(L"0D6", L"5566", L"0D6", L"5566")) << "a short configured value matches a short value";
    EXPECT_FALSE(VidPidMatches(L"0D64", L"5566", L"0D645", L"5566")) << "a configured value over 4 characters";
    EXPECT_FALSE(EqualsIgnoringAsciiCase(L"\u00e4", L"\u00c4")) << "only A to Z fold";
    EXPECT_TRUE(EqualsIgnoringAsciiCase(L"abcXYZ", L"ABCxyz"));
}

} // namespace
