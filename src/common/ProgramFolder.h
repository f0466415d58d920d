#pragma once

#include <string>

// The launcher's own folder, ending in a backslash; empty when the module path cannot be had.
// Asked anew at every call.
std::wstring ProgramFolder();

// The folder of a module path: everything up to and including its last backslash.
// The search stops at the second character, so a path without any backslash keeps
// only its first character. An empty path stays empty.
std::wstring CutAfterLastBackslash(const std::wstring& path);
