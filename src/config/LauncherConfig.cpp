#include "config/LauncherConfig.h"

#include "common/ProgramFolder.h"
#include "config/ConfigValues.h"

#include <windows.h>

namespace {

const wchar_t* const DEVICE_SECTION = L"Device";
const wchar_t* const ERROR_SECTION = L"DeviceError";
const DWORD VALUE_BUFFER_CHARS = 2000;

} // namespace

LauncherConfig::LauncherConfig() : LauncherConfig(ConfigFilePath(ProgramFolder())) {}

LauncherConfig::LauncherConfig(std::wstring path)
    : configPath(std::move(path)),
      forceCheck(IsForceOn(GetPrivateProfileIntW(DEVICE_SECTION, L"Force", 1, configPath.c_str()))),
      pid(ValueOrDefault(ReadString(DEVICE_SECTION, L"PID"), DEFAULT_PID)),
      vid(ValueOrDefault(ReadString(DEVICE_SECTION, L"VID"), DEFAULT_VID))
{
}

std::wstring LauncherConfig::ReadString(const wchar_t* section, const wchar_t* key) const
{
    std::vector<wchar_t> buffer(VALUE_BUFFER_CHARS, L'\0');
    GetPrivateProfileStringW(section, key, L"", buffer.data(), VALUE_BUFFER_CHARS, configPath.c_str());
    buffer.back() = L'\0';
    return std::wstring(buffer.data());
}

std::wstring LauncherConfig::GetAppName() const
{
    return ReadString(DEVICE_SECTION, L"AppName");
}

std::wstring LauncherConfig::GetCmdName() const
{
    return ReadString(DEVICE_SECTION, L"CmdName");
}

std::wstring LauncherConfig::GetCmdParam() const
{
    return ReadString(DEVICE_SECTION, L"CmdParam");
}

std::wstring LauncherConfig::GetDeviceErrorText(const std::wstring& languageCode) const
{
    std::wstring key = languageCode;
    if (!key.empty()) {
        CharLowerW(&key[0]);
    }
    std::wstring text = ReadString(ERROR_SECTION, key.c_str());
    if (text.empty()) {
        text = ReadString(ERROR_SECTION, L"Default");
    }
    return text;
}
