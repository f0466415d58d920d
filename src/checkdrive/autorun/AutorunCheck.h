#pragma once

#include "checkdrive/report/Finding.h"

#include <string>
#include <vector>

struct AutorunReport {
    std::vector<Finding> findings;  // their lines are autorun.inf's
    // The launcher's folder below the root, with its final backslash, when open= names
    // start.exe in one; empty for the root.
    std::wstring launcherFolder;
};

// Checks autorun.inf in the drive's root folder (a full path ending in a backslash): its
// encoding and layout, and the program, icon and name it gives. Only reads.
AutorunReport CheckAutorun(const std::wstring& root);
