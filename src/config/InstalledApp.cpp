/*
 * Finds the installed application through the registry and words the outcome as a run line.
 * InstalledApp::IsInstalled calls LookUpAppPath until it has a path. That goes through PathInView
 * for the 32-bit view and, if needed, the 64-bit one, where ReadRegistryString fetches the value,
 * variables are expanded and the file is looked for. The path comes back as the result, while the
 * stale path and the AppPathFacts travel beside it to AppPathLine, which relies on all three
 * coming from the same lookup.
 */
#include "config/InstalledApp.h"

#include "common/RunLine.h"
#include "common/TextRules.h"
#include "common/UniqueHandle.h"

const wchar_t* const APP_REGISTRY_KEY = L"Software\\Vexmor\\Plurivo Tolva\\2.0";
const wchar_t* const APP_REGISTRY_VALUE = L"AppName";

namespace {

// 260 characters of two bytes each, 520 bytes in all; a longer stored value counts as none.
const DWORD APP_PATH_BYTES = MAX_PATH * 2;

} // namespace

// The data is copied as stored and gets no terminator added, so callers pass a zeroed buffer at
// least one character larger than sizeInBytes. type must not be null, as it is written on failure
// too.
void ReadRegistryString(HKEY root, const wchar_t* subKey, const wchar_t* valueName,
                        const wchar_t* defaultText, wchar_t* buffer, DWORD sizeInBytes, DWORD* type, REGSAM view)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, subKey, 0, KEY_READ | view, &opened) == ERROR_SUCCESS) {
        UniqueRegKey key(opened);
        // RegQueryValueExW overwrites size with the length of the data, while the fallback below
        // still needs the buffer's own size.
        DWORD size = sizeInBytes;
        if (RegQueryValueExW(key.get(), valueName, nullptr, type, reinterpret_cast<BYTE*>(buffer), &size) ==
                ERROR_SUCCESS &&
            (*type == REG_SZ || *type == REG_EXPAND_SZ)) {
            return;
        }
    }
    *type = REG_NONE;
    // A default text also replaces what a value of another type left in the buffer. lstrcpynW
    // counts characters, its terminator included: 520 bytes give 260, so at most 259 characters of
    // text.
    if (defaultText != nullptr && sizeInBytes >= sizeof(wchar_t)) {
        lstrcpynW(buffer, defaultText, static_cast<int>(sizeInBytes / sizeof(wchar_t)));
    }
}

bool IsMissingFileError(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

std::wstring With64BitFolders(const std::wstring& text)
{
    static const struct {
        const wchar_t* name;
        const wchar_t* name64;
    } folders[] = {
        {L"%ProgramFiles%", L"%ProgramW6432%"},
        {L"%CommonProgramFiles%", L"%CommonProgramW6432%"},
    };
    std::wstring result = text;
    const std::wstring lowered = LoweredAscii(text);
    // From the end, so that the positions found in the lowered text stay right.
    for (std::size_t at = lowered.size(); at-- > 0;) {
        for (const auto& folder : folders) {
            const std::wstring name = LoweredAscii(folder.name);
            // The percent signs belong to the names, so "%ProgramFiles(x86)%" does not match and
            // stays as it is.
            if (lowered.compare(at, name.size(), name) == 0) {
                result.replace(at, name.size(), folder.name64);
                break;
            }
        }
    }
    return result;
}

namespace {

// The text with the 64-bit folders' variables replaced by the folders themselves where the
// variables are not defined: Windows Vista x64 has no %ProgramW6432% nor %CommonProgramW6432%,
// and the 64-bit registry view names the folders there.
std::wstring WithDefined64BitFolders(const std::wstring& text)
{
    static const struct {
        const wchar_t* variable;
        const wchar_t* registryValue;
    } folders[] = {
        {L"ProgramW6432", L"ProgramFilesDir"},
        {L"CommonProgramW6432", L"CommonFilesDir"},
    };
    std::wstring result = text;
    for (const auto& folder : folders) {
        const std::wstring name = L"%" + std::wstring(folder.variable) + L"%";
        const std::size_t at = result.find(name);
        // Without a buffer GetEnvironmentVariableW returns the size it needs, so a result other
        // than 0 means that the variable exists and can be left for ExpandEnvironmentStringsW.
        if (at == std::wstring::npos || GetEnvironmentVariableW(folder.variable, nullptr, 0) != 0) {
            continue;
        }
        wchar_t value[MAX_PATH + 1] = {};
        DWORD type = REG_NONE;
        ReadRegistryString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", folder.registryValue,
                           L"", value, MAX_PATH * sizeof(wchar_t), &type, KEY_WOW64_64KEY);
        if (type == REG_SZ && value[0] != L'\0') {
            for (std::size_t found = at; found != std::wstring::npos; found = result.find(name, found)) {
                result.replace(found, name.size(), value);
                found += wcslen(value);
            }
        }
    }
    return result;
}

// One view's path: expanded, and empty with *stalePath set when its file is missing.
std::wstring PathInView(REGSAM view, std::wstring* stalePath, AppPathFacts* facts)
{
    // One character more than the size given, so stored data without a terminator still ends.
    wchar_t stored[MAX_PATH + 1] = {};
    DWORD type = REG_NONE;
    ReadRegistryString(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY, APP_REGISTRY_VALUE, L"", stored, APP_PATH_BYTES, &type,
                       view);
    std::wstring path = stored;
    facts->type = type;
    facts->stored = stored;
    facts->in64BitView = view == KEY_WOW64_64KEY;
    if (type == REG_EXPAND_SZ && !path.empty()) {
        // Installers write "%ProgramFiles%\..." this way. A 64-bit installer means the 64-bit
        // folders, which a 32-bit process's variables name otherwise.
        const std::wstring text =
            view == KEY_WOW64_64KEY && sizeof(void*) == 4 ? WithDefined64BitFolders(With64BitFolders(stored))
                                                          : std::wstring(stored);
        // The expanded path keeps the limit.
        wchar_t expanded[MAX_PATH + 1] = {};
        const DWORD length = ExpandEnvironmentStringsW(text.c_str(), expanded, MAX_PATH + 1);
        // The returned length counts the terminator. A text that needs more than 261 characters
        // did not fit and gives an empty path, without a stale one.
        path = length > 0 && length <= MAX_PATH + 1 ? expanded : L"";
    }
    // Only an error saying that the file is missing drops the path; after access denied, for
    // example, it is kept and the software counts as installed. GetLastError has to follow the
    // failed look directly.
    if (!path.empty() && GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES &&
        IsMissingFileError(GetLastError())) {
        *stalePath = path;
        return std::wstring();
    }
    return path;
}

} // namespace

std::wstring LookUpAppPath(std::wstring* stalePath, AppPathFacts* facts)
{
    std::wstring stale;
    AppPathFacts facts32;
    std::wstring path = PathInView(KEY_WOW64_32KEY, &stale, &facts32);
    AppPathFacts found = facts32;
    // A 64-bit installer stores the path where a 32-bit program does not look by itself.
    if (path.empty() && IsWindows64Bit()) {
        std::wstring stale64;
        AppPathFacts facts64;
        path = PathInView(KEY_WOW64_64KEY, &stale64, &facts64);
        // The view that tells: the one with the path, else the first with a value.
        if (!path.empty() || (facts32.type == REG_NONE && facts64.type != REG_NONE)) {
            found = facts64;
        }
        // When neither view has a value, found is still facts32; without this flag AppPathLine
        // would name the 32-bit view alone.
        found.bothViews = path.empty() && facts32.type == REG_NONE && facts64.type == REG_NONE;
        if (stale.empty()) {
            stale = stale64;
        }
    }
    // A missing file in the 32-bit view no longer matters once the 64-bit view gives a path, so a
    // stale path is reported only without one.
    if (stalePath != nullptr) {
        *stalePath = path.empty() ? stale : std::wstring();
    }
    if (facts != nullptr) {
        *facts = found;
    }
    return path;
}

bool IsWindows64Bit()
{
    BOOL wow64 = FALSE;
    // A 64-bit build runs on 64-bit Windows only; a 32-bit one has to ask, and a failed query
    // counts as 32-bit Windows.
    return sizeof(void*) == 8 || (IsWow64Process(GetCurrentProcess(), &wow64) && wow64);
}

std::wstring AppPathLine(const AppPathFacts& facts, const std::wstring& path, const std::wstring& stale)
{
    std::wstring line = L"start.exe: HKLM\\" + std::wstring(APP_REGISTRY_KEY) + L" " + APP_REGISTRY_VALUE +
                        (facts.bothViews     ? L" (32-bit and 64-bit views)"
                         : facts.in64BitView ? L" (64-bit view)"
                                             : L" (32-bit view)");
    if (facts.type == REG_NONE) {
        return line + L" is missing: the software is not installed\n";
    }
    line += facts.type == REG_EXPAND_SZ ? L" is REG_EXPAND_SZ \"" : L" is REG_SZ \"";
    line += facts.stored + L"\"";
    if (facts.type == REG_EXPAND_SZ) {
        // A lookup gives a path or a stale one, not both, so this picks the expanded text from
        // whichever is set.
        line += L", expanded \"" + (path.empty() ? stale : path) + L"\"";
    }
    if (!stale.empty()) {
        return line + L": its file is missing: the software counts as not installed\n";
    }
    return line + (path.empty() ? L": no path: the software is not installed\n" : L": installed\n");
}

bool InstalledApp::IsInstalled()
{
    if (!appPath.empty()) {
        return true;
    }
    std::wstring stale;
    AppPathFacts facts;
    appPath = LookUpAppPath(&stale, &facts);
    // Written at each look while no path is known, unlike the line below, which staleTold limits
    // to one for the object's life.
    WriteRunLine(AppPathLine(facts, appPath, stale));
    if (!stale.empty() && !staleTold) {
        staleTold = true;
        WriteRunLine(L"start.exe: the stored application " + stale + L" is missing: the software counts as not installed\n");
    }
    return !appPath.empty();
}
