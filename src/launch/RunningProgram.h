#pragma once

#include <string>

// Whether a process of this program runs in the user's session, whoever started it: the
// installation itself, elevated, through Explorer, or outside anything the launcher followed.
// The full paths are compared as the file system compares names.
bool IsRunningInSession(const std::wstring& programPath);
