#include "config/ConfigValues.h"

const wchar_t* const CONFIG_FILE_NAME = L"TolvaDevice.Inf";
const wchar_t* const DEFAULT_PID = L"5566";
const wchar_t* const DEFAULT_VID = L"0D64";

std::wstring ConfigFilePath(const std::wstring& folder)
{
    std::wstring path = folder;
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
