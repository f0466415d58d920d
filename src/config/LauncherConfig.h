#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The device configuration file beside the launcher. The three values of the device
// check are read once at construction; every other value is read from the file anew.
// Its device-match operations are defined with the match, in device/DeviceMatch.cpp.
class LauncherConfig {
public:
    // Reads the configuration file in the launcher's own folder.
    LauncherConfig();
    // Reads the given file; lets tests point the reader at a scratch file.
    explicit LauncherConfig(std::wstring path);
    virtual ~LauncherConfig() = default;

    // One value as it stands in the file now; empty when missing. At most MAX_VALUE_CHARS
    // characters (config/ConfigKeys.h).
    std::wstring ReadString(const wchar_t* section, const wchar_t* key) const;

    std::wstring GetAppName() const;
    std::wstring GetCmdName() const;
    std::wstring GetCmdParam() const;
    // Whether the launcher keeps a log of this run ("Log" is not 0).
    bool IsLogOn() const;
    // AppVersion as written; empty when the drive does not set it.
    std::wstring GetAppVersion() const;
    // The error text for a language code (any case), falling back to the "Default" text.
    std::wstring GetDeviceErrorText(const std::wstring& languageCode) const;
    // The same for a failed installation, from [InstallError]; empty when the drive has none.
    std::wstring GetInstallErrorText(const std::wstring& languageCode) const;

    // The device match: true when the check is off or a present disk's parent carries
    // the configured vendor and product identifiers.
    bool IsDeviceAttached() const;
    bool MatchesVidPid(std::wstring vendor, std::wstring product) const;
    // Index of the first identifier that matches, or npos; the scan stops there.
    std::size_t FindMatchingId(const std::vector<std::wstring>& parentIds) const;

    const std::wstring& GetConfigPath() const { return configPath; }
    // Whether the file is larger than a configuration can be (CONFIG_SIZE_BOUND): it is then
    // read as missing, and every key has its default.
    bool IsOversized() const;
    bool IsCheckForced() const { return forceCheck; }
    const std::wstring& GetPid() const { return pid; }
    const std::wstring& GetVid() const { return vid; }

private:
    // The text of a section of texts by language, or its "Default" text.
    std::wstring LanguageText(const wchar_t* section, const std::wstring& languageCode) const;

    std::wstring configPath;
    bool forceCheck;
    std::wstring pid;
    std::wstring vid;
};
