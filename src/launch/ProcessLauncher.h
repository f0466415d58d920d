#pragma once

#include <windows.h>

#include <string>

// One request to start a program: its path, a parameter text, and whether to wait for
// its end and to start it hidden. Either way of starting may be used.
class ProcessLauncher {
public:
    ProcessLauncher(const wchar_t* path, const wchar_t* parameters);
    virtual ~ProcessLauncher() = default;

    void SetWait(bool value) { wait = value; }
    bool GetWait() const { return wait; }
    void SetHidden(bool value) { hidden = value; }
    bool GetHidden() const { return hidden; }

    // Through the shell ("open", no working directory); true when the shell reported success.
    bool LaunchWithShell();
    // By process creation in the program's own folder, with the command line that programs
    // expect: the quoted program path, a blank, the parameter text. True when the process
    // was created; otherwise the last error tells why.
    bool LaunchWithCreateProcess();

private:
    std::wstring programPath;
    std::wstring parameters;
    bool wait = false;
    bool hidden = false;
};

// The process creation that LaunchWithCreateProcess calls: CreateProcessW. Tests put their
// own function here to produce failures that Wine cannot, such as Windows refusing to raise
// a program's rights (ERROR_ELEVATION_REQUIRED).
extern decltype(&::CreateProcessW) CreateProcessForLaunch;
