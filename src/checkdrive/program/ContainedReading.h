#pragma once

#include <windows.h>

#include <string>
#include <vector>

// What a reader of Windows' may take of the checker when it reads one of the drive's files: a
// malformed Windows Installer package made its reader call address 0, exhaust memory (over 3 GB
// in 8 s) or run for over a minute under Wine. Its time is counted in processor time, which a
// busy or emulated machine does not stretch as it stretches the clock (a package read in 1.5 s
// there took over 8 s while other work ran on the same two processors); the clock bounds a
// reader that waits.
inline constexpr DWORD CONTAINED_MILLISECONDS = 8000;
inline constexpr DWORD CONTAINED_WAIT_MILLISECONDS = 30000;
inline constexpr SIZE_T CONTAINED_MEMORY = 256 << 20;

// One reading, done by a child checkdrive.exe (`checkdrive.exe MODE PATH`, which answers in lines
// ended by ANSWER_END): its crash, its hang or its memory cannot take the checker with it. A job
// ends the child when the checker's handle to it closes and, on Windows, beyond CONTAINED_MEMORY;
// the checker itself looks at the child's memory while it waits (Wine enforces no job's memory
// limit) and ends it beyond the bound, after CONTAINED_MILLISECONDS of the processor or after
// CONTAINED_WAIT_MILLISECONDS. Each such child costs a
// process start (a Wine start under Wine): only the files that need one get one.
struct ContainedAnswer {
    // The child ended with exit code 0 and its answer's end.
    bool answered = false;
    // The answer's lines, without the end.
    std::vector<std::wstring> lines;
    // Why there is no answer, in a few words: "it crashed, exit code 3", "it ran over 8 s of the
    // processor".
    std::wstring failure;
};

ContainedAnswer ReadContained(const wchar_t* mode, const std::wstring& path);

// A value on an answer's line: "%", CR and LF written as "%25", "%0D" and "%0A", so that every
// value, whatever the file holds, is one line. Decoded, it is the value again.
std::wstring EncodedValue(const std::wstring& value);
std::wstring DecodedValue(const std::wstring& encoded);
