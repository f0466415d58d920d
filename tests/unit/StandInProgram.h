#pragma once

#include "ScratchFolder.h"

#include <windows.h>

#include <map>
#include <string>
#include <vector>

// The tests' stand-in program (standin.exe, built beside the tests) copied into a scratch
// folder under a name of the test's choosing. It records every start in "<path>.log" and
// follows the settings in "<path>.ctl" (see tests/helpers/StandIn.cpp).
class StandInProgram {
public:
    using Run = std::map<std::string, std::string>;

    // build: the stand-in's build beside the tests, such as a versioned one ("standin-v2.exe").
    StandInProgram(const ScratchFolder& folder, const std::wstring& name, const std::string& settings = "",
                   const std::wstring& build = L"standin.exe");

    const std::wstring& Path() const { return path; }
    // One entry per start, in the order they were recorded.
    std::vector<Run> Runs() const;
    // Waits until `count` starts are recorded: a program started without waiting records
    // itself a moment later.
    std::vector<Run> WaitForRuns(std::size_t count, DWORD timeoutMs = 20000) const;

private:
    std::wstring path;
};
