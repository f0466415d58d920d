#pragma once

#include <string>

// How a device's identifiers differ from the camera's in TolvaDevice.Inf, when only one of
// the two does: "PID 5567 here, 5566 in TolvaDevice.Inf". Empty when both match, when both
// differ (another maker's device) or when the device carries no vendor or no product value.
// The values compare as the launcher compares them: present, and equal ignoring case.
std::wstring DescribeDifference(const std::wstring& vendor, const std::wstring& product,
                                const std::wstring& configuredVid, const std::wstring& configuredPid);
