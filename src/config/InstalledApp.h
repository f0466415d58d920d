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

    // A stored path whose file is missing counts as not installed, so that the installer runs
    // again; the first such look writes a debugger line naming the path.
    bool IsInstalled();
    // Starts the application shown, with the camera's drive on its command line, and gives it
    // up to readyWaitMs to be ready for its user (ProcessLauncher::SetReadyWait); does nothing
    // when no path is known even after a fresh lookup.
    void LaunchApp(unsigned long readyWaitMs = 0);

    const std::wstring& GetAppPath() const { return appPath; }

private:
    std::wstring appPath;
    bool staleTold = false;
};

extern const wchar_t* const APP_REGISTRY_KEY;
extern const wchar_t* const APP_REGISTRY_VALUE;

// What a look at the registry found: the value's type (REG_NONE when there is none that counts)
// and its text as stored.
struct AppPathFacts {
    DWORD type = REG_NONE;
    std::wstring stored;
    // Read from the 64-bit view (on 64-bit Windows, where the 32-bit one had no path).
    bool in64BitView = false;
    // Both views were read, and neither holds a value.
    bool bothViews = false;
};

// The application's path as the registry stores it now: a REG_SZ value, or a REG_EXPAND_SZ
// value with its environment variables expanded, each at most MAX_PATH characters. The 32-bit
// view first, as 32-bit installers store it; on 64-bit Windows, when that holds none or a path
// whose file is missing, the 64-bit view. Empty when there is none, and when it names a file
// that is missing; that path (the 32-bit view's where both are) is then put in *stalePath.
// *facts tells what the view that decided held.
std::wstring LookUpAppPath(std::wstring* stalePath = nullptr, AppPathFacts* facts = nullptr);

// The line for support of one look: where, what was stored and how it was taken; path is what
// the lookup gave, stale the path whose file is missing.
std::wstring AppPathLine(const AppPathFacts& facts, const std::wstring& path, const std::wstring& stale);

// The text with "%ProgramFiles%" and "%CommonProgramFiles%" (in any case) naming the 64-bit
// folders' variables, "%ProgramW6432%" and "%CommonProgramW6432%".
std::wstring With64BitFolders(const std::wstring& text);

// Whether the launcher runs on 64-bit Windows (itself 32-bit under WOW64, or a 64-bit build).
bool IsWindows64Bit();

// Whether the error of a failed look at a file says that the file is not there. Other failures
// (a drive that is not ready, a network path, access denied) say nothing of the file.
bool IsMissingFileError(DWORD error);

// Reads a string value, REG_SZ or REG_EXPAND_SZ as stored, into the buffer (sizeInBytes usable
// bytes), and its type into *type, from the registry's view given (KEY_WOW64_32KEY,
// KEY_WOW64_64KEY, or 0 for the process's own). A missing key or value, another type or data larger than the
// buffer leave the default text instead, and *type REG_NONE.
void ReadRegistryString(HKEY root, const wchar_t* subKey, const wchar_t* valueName,
                        const wchar_t* defaultText, wchar_t* buffer, DWORD sizeInBytes, DWORD* type,
                        REGSAM view = 0);
