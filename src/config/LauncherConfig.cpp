/*
 * Reads the device configuration through Windows' INI functions, by way of ReadString for every
 * text. The constructor takes the check's switch and the two identifiers once, and they stay as
 * they were then; the other getters open and measure the file again on each call, so a changed
 * file shows at the next one. A missing key and an oversized file both end as an empty text or a
 * default.
 */
#include "config/LauncherConfig.h"

#include "common/ProgramFolder.h"
#include "common/UniqueHandle.h"
#include "config/ConfigKeys.h"
#include "config/ConfigValues.h"

#include <windows.h>

LauncherConfig::LauncherConfig() : LauncherConfig(ConfigFilePath(ProgramFolder())) {}

// configPath has to stay the first member declared: members are initialised in that order, and
// IsOversized and ReadString already use it here. An oversized file gives 1, the same number as a
// missing key.
LauncherConfig::LauncherConfig(std::wstring path)
    : configPath(std::move(path)),
      forceCheck(IsForceOn(IsOversized() ? 1 : GetPrivateProfileIntW(DEVICE_SECTION, FORCE_KEY, 1, configPath.c_str()))),
      pid(ValueOrDefault(ReadString(DEVICE_SECTION, PID_KEY), DEFAULT_PID)),
      vid(ValueOrDefault(ReadString(DEVICE_SECTION, VID_KEY), DEFAULT_VID))
{
}

// Asked before every read, on the open file's size: Windows' INI reader reads the file anew
// each time, and whole (a 2 GB file ended the launcher under Wine).
bool LauncherConfig::IsOversized() const
{
    // Sharing everything lets this look succeed while another program has the file open for
    // writing.
    const UniqueHandle<FileHandleTraits> file(CreateFileW(configPath.c_str(), GENERIC_READ,
                                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD high = 0;
    // A file that cannot be opened is not oversized; the INI functions then give their defaults.
    // The high half counts too: 4 GB and 10 bytes has a low half of just 10.
    return file && (GetFileSize(file.get(), &high) > CONFIG_SIZE_BOUND || high != 0);
}

std::wstring LauncherConfig::ReadString(const wchar_t* section, const wchar_t* key) const
{
    if (IsOversized()) {
        return std::wstring();
    }
    // A longer value is cut to VALUE_BUFFER_CHARS - 1 characters, which leaves room for the
    // closing zero.
    std::vector<wchar_t> buffer(VALUE_BUFFER_CHARS, L'\0');
    GetPrivateProfileStringW(section, key, L"", buffer.data(), static_cast<DWORD>(buffer.size()), configPath.c_str());
    buffer.back() = L'\0';
    return std::wstring(buffer.data());
}

std::wstring LauncherConfig::GetAppName() const
{
    return ReadString(DEVICE_SECTION, APP_NAME_KEY);
}

std::wstring LauncherConfig::GetCmdName() const
{
    return ReadString(DEVICE_SECTION, CMD_NAME_KEY);
}

std::wstring LauncherConfig::GetCmdParam() const
{
    return ReadString(DEVICE_SECTION, CMD_PARAM_KEY);
}

bool LauncherConfig::IsLogOn() const
{
    // Without the leading colons the name would find this method, which takes no text.
    return ::IsLogOn(ReadString(DEVICE_SECTION, LOG_KEY));
}

std::wstring LauncherConfig::GetAppVersion() const
{
    return ReadString(DEVICE_SECTION, APP_VERSION_KEY);
}

std::wstring LauncherConfig::GetDeviceErrorText(const std::wstring& languageCode) const
{
    return LanguageText(ERROR_SECTION, languageCode);
}

std::wstring LauncherConfig::GetInstallErrorText(const std::wstring& languageCode) const
{
    return LanguageText(INSTALL_ERROR_SECTION, languageCode);
}

std::wstring LauncherConfig::LanguageText(const wchar_t* section, const std::wstring& languageCode) const
{
    std::wstring key = languageCode;
    if (!key.empty()) {
        CharLowerW(&key[0]);
    }
    std::wstring text = ReadString(section, key.c_str());
    // A key that is present but has no text also falls back, since ReadString gives the same empty
    // text for both.
    if (text.empty()) {
        text = ReadString(section, DEFAULT_TEXT_KEY);
    }
    return text;
}
