/*
 * Cuts the vendor and product values out of a device identifier, compares them with configured
 * ones and words the outcome for support. A missing marker travels through as empty text, which
 * VidPidMatches refuses even when the configured value is empty too.
 */
#include "device/VidPidMatch.h"

#include "common/TextRules.h"

const wchar_t* const VID_MARKER = L"VID_";
const wchar_t* const PID_MARKER = L"PID_";

namespace {

const std::size_t VALUE_LENGTH = 4;

} // namespace

std::wstring ValueAfterMarker(const std::wstring& identifier, const wchar_t* marker)
{
    const std::wstring markerText(marker);
    const std::size_t at = identifier.find(markerText);
    if (at == std::wstring::npos) {
        return std::wstring();
    }
    // substr stops at the end of the text, so an identifier ending in "VID_04" gives "04", and one
    // ending in the marker itself gives an empty value.
    return identifier.substr(at + markerText.size(), VALUE_LENGTH);
}

bool VidPidMatches(const std::wstring& vendor, const std::wstring& product,
                   const std::wstring& configuredVid, const std::wstring& configuredPid)
{
    return !vendor.empty() && !product.empty() && EqualsIgnoringAsciiCase(configuredPid, product) &&
           EqualsIgnoringAsciiCase(configuredVid, vendor);
}

std::wstring DeviceMatchLine(const std::vector<std::wstring>& parentIds, std::size_t match, const std::wstring& vid,
                             const std::wstring& pid)
{
    const std::wstring camera = L"VID " + vid + L", PID " + pid;
    if (match != std::wstring::npos) {
        // match must be below parentIds.size(); it counts from zero, so index 0 of three reads
        // "device 1 of 3".
        return L"start.exe: the camera (" + camera + L") is device " + DecimalText(match + 1) + L" of " +
               DecimalText(parentIds.size()) + L": " + parentIds[match] + L"\n";
    }
    return L"start.exe: none of the " + DecimalText(parentIds.size()) + L" devices carries " + camera +
           L": the camera is not connected\n";
}
