/*
 * Checks the text that DescribeDifference gives for a device's vendor and product values against
 * the configured pair. Each table row becomes one parameterized test, and an empty expected text
 * means there is no difference to name.
 */
#include "checkdrive/devices/DeviceDifference.h"

#include <gtest/gtest.h>

namespace {

struct DifferenceCase {
    const char* name;
    const wchar_t* vendor;
    const wchar_t* product;
    const wchar_t* configuredVid;
    const wchar_t* configuredPid;
    const wchar_t* difference;
};

// A text is expected when exactly one value differs and the device has both: 5567 against 5566
// gives the PID text, with the device's value first. Equality ignores case, and when both values
// differ, as for 046D and 0825, nothing is named.
const DifferenceCase DIFFERENCE_CASES[] = {
    {"the_camera", L"0D64", L"5566", L"0D64", L"5566", L""},
    {"the_camera_in_another_case", L"0d64", L"5566", L"0D64", L"5566", L""},
    {"another_product", L"0D64", L"5567", L"0D64", L"5566", L"PID 5567 here, 5566 in TolvaDevice.Inf"},
    {"another_vendor", L"046D", L"5566", L"0D64", L"5566", L"VID 046D here, 0D64 in TolvaDevice.Inf"},
    {"another_makers_device", L"046D", L"0825", L"0D64", L"5566", L""},
    {"no_vendor_value", L"", L"5567", L"0D64", L"5566", L""},
    {"no_product_value", L"0D64", L"", L"0D64", L"5566", L""},
    // Cut short by the identifier's end: another value as the launcher compares them.
    {"product_cut_short", L"0D64", L"556", L"0D64", L"5566", L"PID 556 here, 5566 in TolvaDevice.Inf"},
    // A configured value the launcher never matches: the device's own values are still named.
    {"configured_product_too_long", L"0D64", L"5566", L"0D64", L"55660", L"PID 5566 here, 55660 in TolvaDevice.Inf"},
};

class DeviceDifferenceTest : public testing::TestWithParam<DifferenceCase> {};

TEST_P(DeviceDifferenceTest, NamesTheOneValueThatDiffers)
{
    const DifferenceCase& c = GetParam();
    // The std::wstring makes this a comparison of contents, not of pointers.
    EXPECT_EQ(std::wstring(c.difference), DescribeDifference(c.vendor, c.product, c.configuredVid, c.configuredPid))
        << c.name;
}

// The row's name becomes part of the test's name, so it must be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Values, DeviceDifferenceTest, testing::ValuesIn(DIFFERENCE_CASES),
                         [](const testing::TestParamInfo<DifferenceCase>& info) { return info.param.name; });

} // namespace
