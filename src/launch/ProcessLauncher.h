#pragma once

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
    // By process creation in the program's own folder, with the parameter text alone as
    // the command line; true when the process was created.
    bool LaunchWithCreateProcess();

private:
    std::wstring programPath;
    std::wstring parameters;
    bool wait = false;
    bool hidden = false;
};
