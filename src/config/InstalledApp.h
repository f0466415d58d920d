#pragma once

#include <windows.h>

#include <string>

// Where the camera software is installed, as its installer stores it in the registry.
// Looked up again while unknown; once found, the path is kept for the object's life.
// LaunchApp is defined with the program launching, in launch/AppCommand.cpp.
class InstalledApp {
public:
    InstalledApp() = default;
    virtual ~InstalledApp() = default;

    bool IsInstalled();
    // Starts the application shown, with the camera's drive on its command line;
    // does nothing when no path is known even after a fresh lookup.
    void LaunchApp();

    const std::wstring& GetAppPath() const { return appPath; }

private:
    std::wstring appPath;
};

extern const wchar_t* const APP_REGISTRY_KEY;
extern const wchar_t* const APP_REGISTRY_VALUE;

// Reads a REG_SZ value into the buffer (sizeInBytes usable bytes). A missing key or value,
// another type or data larger than the buffer leave the default text instead.
void ReadRegistryString(HKEY root, const wchar_t* subKey, const wchar_t* valueName,
                        const wchar_t* defaultText, wchar_t* buffer, DWORD sizeInBytes);
