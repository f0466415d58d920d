#include "device/VidPidMatch.h"

const wchar_t* const VID_MARKER = L"VID_";
const wchar_t* const PID_MARKER = L"PID_";

namespace {

const std::size_t VALUE_LENGTH = 4;

wchar_t FoldAscii(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

} // namespace

std::wstring ValueAfterMarker(const std::wstring& identifier, const wchar_t* marker)
{
    const std::wstring markerText(marker);
    const std::size_t at = identifier.find(markerText);
    if (at == std::wstring::npos) {
        return std::wstring();
    }
    return identifier.substr(at + markerText.size(), VALUE_LENGTH);
}

bool EqualsIgnoringAsciiCase(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

bool VidPidMatches(const std::wstring& vendor, const std::wstring& product,
                   const std::wstring& configuredVid, const std::wstring& configuredPid)
{
    return !vendor.empty() && !product.empty() && EqualsIgnoringAsciiCase(configuredPid, product) &&
           EqualsIgnoringAsciiCase(configuredVid, vendor);
}
