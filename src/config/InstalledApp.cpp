#include "config/InstalledApp.h"

#include "common/UniqueHandle.h"

const wchar_t* const APP_REGISTRY_KEY = L"Software\\Vexmor\\Plurivo Tolva\\2.0";
const wchar_t* const APP_REGISTRY_VALUE = L"AppName";

namespace {

const DWORD APP_PATH_BYTES = MAX_PATH * 2;

} // namespace

void ReadRegistryString(HKEY root, const wchar_t* subKey, const wchar_t* valueName,
                        const wchar_t* defaultText, wchar_t* buffer, DWORD sizeInBytes)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, subKey, 0, KEY_READ, &opened) == ERROR_SUCCESS) {
        UniqueRegKey key(opened);
        DWORD type = REG_NONE;
        DWORD size = sizeInBytes;
        if (RegQueryValueExW(key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ) {
            return;
        }
    }
    if (defaultText != nullptr && sizeInBytes >= sizeof(wchar_t)) {
        lstrcpynW(buffer, defaultText, static_cast<int>(sizeInBytes / sizeof(wchar_t)));
    }
}

bool InstalledApp::IsInstalled()
{
    if (!appPath.empty()) {
        return true;
    }
    // One character more than the size given, so stored data without a terminator still ends.
    wchar_t buffer[MAX_PATH + 1] = {};
    ReadRegistryString(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY, APP_REGISTRY_VALUE, L"", buffer, APP_PATH_BYTES);
    appPath = buffer;
    return !appPath.empty();
}
