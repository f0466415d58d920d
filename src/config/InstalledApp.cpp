#include "config/InstalledApp.h"

#include "common/RunLine.h"
#include "common/UniqueHandle.h"

const wchar_t* const APP_REGISTRY_KEY = L"Software\\Vexmor\\Plurivo Tolva\\2.0";
const wchar_t* const APP_REGISTRY_VALUE = L"AppName";

namespace {

const DWORD APP_PATH_BYTES = MAX_PATH * 2;

} // namespace

void ReadRegistryString(HKEY root, const wchar_t* subKey, const wchar_t* valueName,
                        const wchar_t* defaultText, wchar_t* buffer, DWORD sizeInBytes, DWORD* type)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, subKey, 0, KEY_READ, &opened) == ERROR_SUCCESS) {
        UniqueRegKey key(opened);
        DWORD size = sizeInBytes;
        if (RegQueryValueExW(key.get(), valueName, nullptr, type, reinterpret_cast<BYTE*>(buffer), &size) ==
                ERROR_SUCCESS &&
            (*type == REG_SZ || *type == REG_EXPAND_SZ)) {
            return;
        }
    }
    *type = REG_NONE;
    if (defaultText != nullptr && sizeInBytes >= sizeof(wchar_t)) {
        lstrcpynW(buffer, defaultText, static_cast<int>(sizeInBytes / sizeof(wchar_t)));
    }
}

bool IsMissingFileError(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

std::wstring LookUpAppPath(std::wstring* stalePath, AppPathFacts* facts)
{
    // One character more than the size given, so stored data without a terminator still ends.
    wchar_t stored[MAX_PATH + 1] = {};
    DWORD type = REG_NONE;
    ReadRegistryString(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY, APP_REGISTRY_VALUE, L"", stored, APP_PATH_BYTES, &type);
    std::wstring path = stored;
    if (facts != nullptr) {
        facts->type = type;
        facts->stored = stored;
    }
    if (type == REG_EXPAND_SZ && !path.empty()) {
        // Installers write "%ProgramFiles%\..." this way; the expanded path keeps the limit.
        wchar_t expanded[MAX_PATH + 1] = {};
        const DWORD length = ExpandEnvironmentStringsW(stored, expanded, MAX_PATH + 1);
        path = length > 0 && length <= MAX_PATH + 1 ? expanded : L"";
    }
    if (!path.empty() && GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES &&
        IsMissingFileError(GetLastError())) {
        if (stalePath != nullptr) {
            *stalePath = path;
        }
        return std::wstring();
    }
    return path;
}

std::wstring AppPathLine(const AppPathFacts& facts, const std::wstring& path, const std::wstring& stale)
{
    // A 32-bit program reads the 32-bit view of HKLM\Software on 64-bit Windows.
    std::wstring line = L"start.exe: HKLM\\" + std::wstring(APP_REGISTRY_KEY) + L" " + APP_REGISTRY_VALUE +
                        (sizeof(void*) == 8 ? L" (64-bit view)" : L" (32-bit view)");
    if (facts.type == REG_NONE) {
        return line + L" is missing: the software is not installed\n";
    }
    line += facts.type == REG_EXPAND_SZ ? L" is REG_EXPAND_SZ \"" : L" is REG_SZ \"";
    line += facts.stored + L"\"";
    if (facts.type == REG_EXPAND_SZ) {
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
    WriteRunLine(AppPathLine(facts, appPath, stale));
    if (!stale.empty() && !staleTold) {
        staleTold = true;
        WriteRunLine(L"start.exe: the stored application " + stale + L" is missing: the software counts as not installed\n");
    }
    return !appPath.empty();
}
