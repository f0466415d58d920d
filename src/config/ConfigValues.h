#pragma once

#include <string>

// Text rules of the device configuration, kept free of Windows calls.

// Folder joined with the configuration file name; a backslash is added only when missing.
std::wstring ConfigFilePath(const std::wstring& folder);

// The value itself, or the fallback when the value is empty.
std::wstring ValueOrDefault(const std::wstring& value, const wchar_t* fallback);

// "Force" switches the device check on only when it reads exactly 1.
bool IsForceOn(unsigned int forceValue);

// "Log" turns the run's log off only when it reads exactly 0; missing or empty, it is on.
bool IsLogOn(const std::wstring& logValue);

// The value that counts for a key of [Device] when the file gives none: "1" for Force and Log,
// the default camera's identifiers, otherwise the empty text.
const wchar_t* DefaultDeviceValue(const wchar_t* key);

extern const wchar_t* const CONFIG_FILE_NAME;
extern const wchar_t* const DEFAULT_PID;
extern const wchar_t* const DEFAULT_VID;
