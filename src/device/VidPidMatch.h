#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Text rules of the device match, kept free of Windows calls.

// The (at most 4) characters after the first occurrence of the marker, searched
// case-sensitively; empty when the marker does not occur.
std::wstring ValueAfterMarker(const std::wstring& identifier, const wchar_t* marker);

// Both extracted values present and equal to the configured ones, ignoring case.
bool VidPidMatches(const std::wstring& vendor, const std::wstring& product,
                   const std::wstring& configuredVid, const std::wstring& configuredPid);

extern const wchar_t* const VID_MARKER;
extern const wchar_t* const PID_MARKER;

// The line for support after the camera was looked for: which of the devices listed is the
// camera (match, an index into parentIds), or that none is (npos).
std::wstring DeviceMatchLine(const std::vector<std::wstring>& parentIds, std::size_t match, const std::wstring& vid,
                             const std::wstring& pid);
