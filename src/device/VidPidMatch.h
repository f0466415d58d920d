#pragma once

#include <string>

// Text rules of the device match, kept free of Windows calls.

// The (at most 4) characters after the first occurrence of the marker, searched
// case-sensitively; empty when the marker does not occur.
std::wstring ValueAfterMarker(const std::wstring& identifier, const wchar_t* marker);

// Both extracted values present and equal to the configured ones, ignoring case.
bool VidPidMatches(const std::wstring& vendor, const std::wstring& product,
                   const std::wstring& configuredVid, const std::wstring& configuredPid);

extern const wchar_t* const VID_MARKER;
extern const wchar_t* const PID_MARKER;
