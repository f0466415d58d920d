#include "checkdrive/devices/DeviceDifference.h"

#include "common/TextRules.h"

namespace {

bool SameValue(const std::wstring& found, const std::wstring& configured)
{
    return !found.empty() && EqualsIgnoringAsciiCase(found, configured);
}

std::wstring Difference(const wchar_t* name, const std::wstring& found, const std::wstring& configured)
{
    return std::wstring(name) + L" " + found + L" here, " + configured + L" in TolvaDevice.Inf";
}

} // namespace

std::wstring DescribeDifference(const std::wstring& vendor, const std::wstring& product,
                                const std::wstring& configuredVid, const std::wstring& configuredPid)
{
    if (vendor.empty() || product.empty()) {
        return std::wstring();
    }
    const bool sameVendor = SameValue(vendor, configuredVid);
    const bool sameProduct = SameValue(product, configuredPid);
    if (sameVendor && !sameProduct) {
        return Difference(L"PID", product, configuredPid);
    }
    if (sameProduct && !sameVendor) {
        return Difference(L"VID", vendor, configuredVid);
    }
    return std::wstring();
}
