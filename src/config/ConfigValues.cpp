/*
 * Supplies the configuration file's path, the defaults for missing values and the reading of the
 * Force and Log switches, all without opening the file.
 */
#include "config/ConfigValues.h"

#include "common/TextRules.h"
#include "config/ConfigKeys.h"

const wchar_t* const CONFIG_FILE_NAME = L"TolvaDevice.Inf";
const wchar_t* const DEFAULT_PID = L"5566";
const wchar_t* const DEFAULT_VID = L"0D64";

std::wstring ConfigFilePath(const std::wstring& folder)
{
    std::wstring path = folder;
    // An empty folder gets no backslash, which leaves the bare file name.
    if (!path.empty() && path.back() != L'\\') {
        path += L'\\';
    }
    return path + CONFIG_FILE_NAME;
}

std::wstring ValueOrDefault(const std::wstring& value, const wchar_t* fallback)
{
    return value.empty() ? std::wstring(fallback) : value;
}

bool IsForceOn(unsigned int forceValue)
{
    return forceValue == 1;
}

bool IsLogOn(const std::wstring& logValue)
{
    return logValue != L"0";
}

const wchar_t* DefaultDeviceValue(const wchar_t* key)
{
    const std::wstring name = key;
    // Has to agree with how a missing value is read elsewhere: both switches count as on without
    // one.
    if (EqualsIgnoringAsciiCase(name, FORCE_KEY) || EqualsIgnoringAsciiCase(name, LOG_KEY)) {
        return L"1";
    }
    if (EqualsIgnoringAsciiCase(name, PID_KEY)) {
        return DEFAULT_PID;
    }
    if (EqualsIgnoringAsciiCase(name, VID_KEY)) {
        return DEFAULT_VID;
    }
    return L"";
}
