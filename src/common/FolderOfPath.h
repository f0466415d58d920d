#pragma once

#include <string>

// The folder of a module path: everything up to and including its last backslash.
// The search stops at the second character, so a path without any backslash keeps
// only its first character. An empty path stays empty.
std::wstring CutAfterLastBackslash(const std::wstring& path);
