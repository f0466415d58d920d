/*
 * Gathers the facts of a run and turns them, with the configuration as read, into the header lines
 * of its log. RunHeaderLines drives it: CollectRunFacts asks Windows and fills a RunFacts,
 * RunFactsLines words it, and ConfigLines does the same for the configuration entries. The two
 * wording functions work from their arguments alone. A question that Windows does not answer
 * leaves its field at the default, and the header is still written.
 */
#include "app/RunHeader.h"

#include "common/ModuleInstance.h"
#include "common/ProgramFolder.h"
#include "common/TextRules.h"
#include "common/UniqueHandle.h"
#include "config/ConfigKeys.h"
#include "config/ConfigValues.h"
#include "config/InstalledApp.h"
#include "config/LanguageTable.h"
#include "config/LauncherConfig.h"

#include <cstring>

namespace {

const std::wstring PREFIX = L"start.exe: ";

// VS_FIXEDFILEINFO's signature, which starts its fixed part.
const DWORD FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD;

// TOKEN_INFORMATION_CLASS's TokenElevation (Windows Vista and later).
const int TOKEN_ELEVATION_CLASS = 20;

const wchar_t* DriveKind(UINT type)
{
    switch (type) {
    case DRIVE_REMOVABLE:
        return L"a removable disk";
    case DRIVE_FIXED:
        return L"a fixed disk";
    case DRIVE_REMOTE:
        return L"a network drive";
    case DRIVE_CDROM:
        return L"a CD-ROM drive";
    case DRIVE_RAMDISK:
        return L"a RAM disk";
    // Also takes DRIVE_UNKNOWN and DRIVE_NO_ROOT_DIR.
    default:
        return L"of a kind Windows does not tell";
    }
}

// Copies the bytes, so the address needs no alignment; the caller must make sure that four bytes
// can be read there.
DWORD Word(const BYTE* at)
{
    DWORD value = 0;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

} // namespace

std::vector<std::wstring> RunFactsLines(const RunFacts& f)
{
    std::vector<std::wstring> lines;
    lines.push_back(PREFIX + (f.version.empty() ? std::wstring(L"version not known") : L"version " + f.version) +
                    L", " + f.path);
    lines.push_back(PREFIX + L"drive " + f.driveRoot + L", " + DriveKind(f.driveType));
    // When Windows did not tell its version, the numbers are still 0 and the line reads "Windows
    // 0.0 build 0".
    lines.push_back(PREFIX + L"Windows " + DecimalText(f.major) + L"." + DecimalText(f.minor) + L" build " +
                    DecimalText(f.build) + L", " + (f.servicePack.empty() ? L"no service pack" : f.servicePack) +
                    L", " + (f.is64Bit ? L"64-bit" : L"32-bit"));
    const wchar_t* elevation = f.elevation == RunFacts::Elevation::Yes  ? L"yes"
                               : f.elevation == RunFacts::Elevation::No ? L"no"
                                                                        : L"not known (no elevation before Windows Vista)";
    lines.push_back(PREFIX + std::wstring(L"elevated: ") + elevation);
    lines.push_back(PREFIX + L"interface language 0x" + HexText(f.language, 4) + L" " +
                    (f.abbreviation.empty() ? std::wstring(L"(no abbreviation)") : f.abbreviation) +
                    L": the launcher's code " + LanguageCodeFor(f.abbreviation));
    return lines;
}

std::vector<std::wstring> ConfigLines(const std::wstring& configPath, ConfigFileState state,
                                      const std::vector<ConfigEntry>& entries)
{
    std::vector<std::wstring> lines;
    // Stays empty for a file that was read, so that the line ends with the path.
    std::wstring why;
    if (state == ConfigFileState::Missing) {
        why = L" is missing: every key has its default";
    } else if (state == ConfigFileState::Oversized) {
        why = L" is larger than " + DecimalText(CONFIG_SIZE_BOUND) +
              L" bytes and not read: every key has its default";
    }
    lines.push_back(PREFIX + std::wstring(L"configuration ") + configPath + why);
    // The entries are listed in every state: without a readable file they show the defaults that
    // the run works with.
    for (const ConfigEntry& entry : entries) {
        lines.push_back(PREFIX + std::wstring(L"configuration ") + entry.key + L"=" + entry.value +
                        (entry.isDefault ? L" (default)" : L""));
    }
    return lines;
}

std::wstring FileVersionText(const BYTE* resource, std::size_t bytes)
{
    // The fixed part follows the resource's header and key, 32-bit aligned.
    for (std::size_t at = 0; at + 16 <= bytes; at += 4) {
        if (Word(resource + at) == FIXED_FILE_INFO_SIGNATURE) {
            const DWORD high = Word(resource + at + 8);
            const DWORD low = Word(resource + at + 12);
            return DecimalText(HIWORD(high)) + L"." + DecimalText(LOWORD(high)) + L"." + DecimalText(HIWORD(low)) +
                   L"." + DecimalText(LOWORD(low));
        }
    }
    return std::wstring();
}

RunFacts CollectRunFacts()
{
    RunFacts f;
    // Each step runs only if the one before succeeded; otherwise the version stays empty. The
    // resource belongs to the loaded module, so nothing is freed.
    const HRSRC found = FindResourceW(ModuleInstance, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16));
    const HGLOBAL loaded = found != nullptr ? LoadResource(ModuleInstance, found) : nullptr;
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data != nullptr) {
        f.version = FileVersionText(static_cast<const BYTE*>(data), SizeofResource(ModuleInstance, found));
    }
    // One character longer than the size passed on, and zeroed: Windows XP does not terminate a
    // path that it cuts off.
    wchar_t path[MAX_PATH + 1] = {};
    GetModuleFileNameW(ModuleInstance, path, MAX_PATH);
    f.path = path;
    const std::wstring folder = ProgramFolder();
    // "E:\Tools" gives "E:\", with the backslash that GetDriveTypeW expects; a folder without a
    // drive letter, such as one on a share, is taken whole.
    f.driveRoot = folder.size() >= 2 && folder[1] == L':' ? folder.substr(0, 2) + L"\\" : folder;
    f.driveType = GetDriveTypeW(f.driveRoot.c_str());

    OSVERSIONINFOEXW version = {};
    // Must be set before the call: the size tells Windows that the longer structure is passed.
    // From Windows 8.1 on, the version told depends on the systems that the program's manifest
    // names.
    version.dwOSVersionInfoSize = sizeof(version);
    if (GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version))) {
        f.major = version.dwMajorVersion;
        f.minor = version.dwMinorVersion;
        f.build = version.dwBuildNumber;
        f.servicePack = version.szCSDVersion;
    }
    f.is64Bit = IsWindows64Bit();

    HANDLE opened = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) {
        // Closes the token at the end of this block.
        const UniqueKernelHandle token(opened);
        DWORD elevated = 0;
        DWORD size = 0;
        // Windows before Vista does not know this class and fails the call, which leaves the
        // elevation at NotKnown.
        if (GetTokenInformation(token.get(), static_cast<TOKEN_INFORMATION_CLASS>(TOKEN_ELEVATION_CLASS), &elevated,
                                sizeof(elevated), &size)) {
            f.elevation = elevated != 0 ? RunFacts::Elevation::Yes : RunFacts::Elevation::No;
        }
    }

    f.language = GetUserDefaultUILanguage();
    wchar_t abbreviation[6] = {};
    // A LANGID serves as a locale identifier here, with the default sort order.
    if (GetLocaleInfoW(f.language, LOCALE_SABBREVLANGNAME, abbreviation, 6) != 0) {
        abbreviation[5] = L'\0';
        f.abbreviation = abbreviation;
    }
    return f;
}

std::vector<std::wstring> RunHeaderLines(const LauncherConfig& config)
{
    std::vector<std::wstring> lines = RunFactsLines(CollectRunFacts());
    std::vector<ConfigEntry> entries;
    for (const wchar_t* key : DEVICE_KEYS) {
        const std::wstring value = config.ReadString(DEVICE_SECTION, key);
        // An empty value counts as not given: the entry then shows the default and is marked as
        // such.
        entries.push_back(ConfigEntry{key, value.empty() ? DefaultDeviceValue(key) : value, value.empty()});
    }
    // Looked at first, so that a file whose attributes cannot be read is told as missing, whatever
    // IsOversized would say.
    const ConfigFileState state = GetFileAttributesW(config.GetConfigPath().c_str()) == INVALID_FILE_ATTRIBUTES
                                      ? ConfigFileState::Missing
                                  : config.IsOversized() ? ConfigFileState::Oversized
                                                         : ConfigFileState::Read;
    for (const std::wstring& line : ConfigLines(config.GetConfigPath(), state, entries)) {
        lines.push_back(line);
    }
    // The wording functions return bare lines; the break is added once, here, because the log
    // passes each line on as it is.
    for (std::wstring& line : lines) {
        line += L"\n";
    }
    return lines;
}
