#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

// The rules of the run's log, kept free of Windows calls beyond its types: one file per run,
// UTF-8 with a byte order mark and CRLF line ends, one line per event, bounded in size and in
// number.

// A log is at most this many bytes, the byte order mark and the line that says so included.
inline constexpr std::size_t RUN_LOG_MAX_BYTES = 64 * 1024;
// The newest logs kept, this run's included.
inline constexpr std::size_t RUN_LOGS_KEPT = 10;
// UTF-8's byte order mark, by which Notepad on Windows XP reads the file as UTF-8.
inline constexpr char RUN_LOG_BOM[] = "\xEF\xBB\xBF";
// The last line of a log that is full.
extern const wchar_t* const RUN_LOG_FULL_TEXT;

// "start-YYYYMMDD-hhmmss-PID.log" for the run's start in local time.
std::wstring RunLogFileName(const SYSTEMTIME& localTime, DWORD processId);

// Whether a file name is one that RunLogFileName gives (letters in any case): only such files
// are ever removed.
bool IsRunLogFileName(const std::wstring& name);

// "hh:mm:ss.mmm text" with CRLF, in UTF-8. The text's own line breaks, at its end or within it,
// do not make lines of their own: a trailing one goes, others become blanks.
std::string RunLogLine(const SYSTEMTIME& localTime, const std::wstring& text);

// UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8(const std::wstring& text);

// What becomes of the next line of a log that holds usedBytes.
enum class LineFate {
    Written,
    // In its place, the line that says the log is full (noticeBytes long): the last one.
    Full,
    Dropped,
};
// A line is written while it leaves room for the notice; the notice comes once.
LineFate FateOfLine(std::size_t usedBytes, std::size_t lineBytes, std::size_t noticeBytes, bool full);

// A log file found in the folder: its name and when it was made.
struct RunLogFile {
    std::wstring name;
    ULONGLONG created;
};
// The logs to remove so that the newest `kept` stay: oldest first by creation, then by name.
// Files of other names are never among them.
std::vector<std::wstring> RunLogsToRemove(std::vector<RunLogFile> files, std::size_t kept);

// Whether the folder lies on the drive of the program's folder (same drive letter, or same
// server and share): the log never goes onto the camera's drive.
bool IsOnSameDrive(const std::wstring& folder, const std::wstring& programFolder);
