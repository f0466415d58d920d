#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

class LauncherConfig;

// What support asks first, in the header of every log: the launcher, its drive, the Windows it
// runs on, its rights, the user's language and the configuration as read.
struct RunFacts {
    // The file version ("1.0.0.0"); empty when the file has none.
    std::wstring version;
    std::wstring path;
    // The root of the launcher's drive ("E:\") and its kind (GetDriveTypeW).
    std::wstring driveRoot;
    UINT driveType = DRIVE_UNKNOWN;
    DWORD major = 0;
    DWORD minor = 0;
    DWORD build = 0;
    // As Windows names it ("Service Pack 3"); empty without one.
    std::wstring servicePack;
    bool is64Bit = false;
    // Windows before Vista know no elevation.
    enum class Elevation { NotKnown, No, Yes } elevation = Elevation::NotKnown;
    LANGID language = 0;
    // Windows' abbreviation of the language ("DEU"); empty when it cannot be told.
    std::wstring abbreviation;
};

// The header's lines of the launcher, its drive, Windows, rights and language.
std::vector<std::wstring> RunFactsLines(const RunFacts& facts);

// One key of [Device] as read: its value, and whether the file gave none.
struct ConfigEntry {
    const wchar_t* key;
    std::wstring value;
    bool isDefault;
};
// Whether the configuration file was there to read: missing, and larger than a configuration
// can be (read as missing), every key has its default.
enum class ConfigFileState { Read, Missing, Oversized };
// The header's lines of the configuration file.
std::vector<std::wstring> ConfigLines(const std::wstring& configPath, ConfigFileState state,
                                      const std::vector<ConfigEntry>& entries);

// The file version in a version resource's bytes (its fixed part), "1.2.3.4"; empty when there
// is none.
std::wstring FileVersionText(const BYTE* resource, std::size_t bytes);

// The facts of this run, from Windows.
RunFacts CollectRunFacts();

// The header's lines, as the run's log writes them in their place: the facts of this run, then the
// configuration.
std::vector<std::wstring> RunHeaderLines(const LauncherConfig& config);
