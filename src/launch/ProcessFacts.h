#pragma once

#include "launch/InstallerRun.h"

#include <windows.h>

#include <string>
#include <vector>

// What the launcher reads of another process, with the least rights that reading needs: on
// Vista and later the limited query right, which even an elevated process grants a process of
// the user's own; on XP, which has no such right, the full one.

// SYNCHRONIZE and the query right that this Windows offers for the facts below.
DWORD FollowingAccess();

// The process's program, as a full path; empty when it cannot be read.
std::wstring ImageName(HANDLE process);

// When the process was created, and when it ended (0 while it runs, or when unreadable).
struct ProcessTimes {
    ULONGLONG created = 0;
    ULONGLONG exited = 0;
};
ProcessTimes TimesOf(HANDLE process);

// Bytes read and written by the process so far.
ULONGLONG BytesTransferred(HANDLE process);

// The running threads of these processes, each with the processor time it has used so far.
// Read thread by thread: Wine's GetProcessTimes of another process counts something else (it
// stays put natively and grows while the process waits where Wine is emulated), its
// GetThreadTimes is right, and on Windows both are.
std::vector<ThreadTime> ThreadsOf(const std::vector<DWORD>& processIds);

// The long form of a path, as a process's image name gives it; the path itself when the file
// cannot be found.
std::wstring LongPath(const std::wstring& path);

// The current time in the units of ProcessTimes.
ULONGLONG SystemTimeNow();

// Whether two full paths name the same file as the file system compares names: case-insensitively
// for every letter, not A to Z alone.
bool IsSameFileName(const std::wstring& a, const std::wstring& b);
