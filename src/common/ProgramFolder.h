#pragma once

#include <string>

// The launcher's own folder, ending in a backslash; empty when the module path cannot be had.
// Asked anew at every call.
std::wstring ProgramFolder();
