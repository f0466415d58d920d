#pragma once

#include "common/UniqueHandle.h"

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

// The run's log: one file per run in the user's own folder (RunLogFolder), never on the camera's
// drive. Its lines are the support lines that every part of the launcher writes through
// WriteRunLine, from both of the launcher's threads, each stamped with the time it comes and told
// to the debugger output in the same order. They are held in memory until the file is made, then
// written to it as they come, so that a run that hangs or is ended from outside leaves its log up
// to there. A log that cannot be made or written is given up, said in a debugger line, and the
// run goes on without it.
class RunLog {
public:
    RunLog();
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // One line: to the debugger output, unless it waits for the header, and to the log, held or
    // written. Returns the error of a write that failed (the log is closed then), otherwise 0.
    DWORD Add(const std::wstring& text);

    // The header's place: the lines from here on wait, for the debugger output too, until the
    // header is collected and written here by WriteHeld, called by the run or, LONGEST_HOLD_MS
    // later at the latest, by a thread of the log's own. A log that holds for its header lives
    // to the end of the process.
    void HoldForHeader();

    // How much is left of the longest hold, in milliseconds, while the lines wait; 0 otherwise.
    unsigned long HoldLeftMs();

    // Writes the header in its place and what waited, then makes the file in the user's folder
    // and writes what is held; nothing when no header is due. Another thread's WriteHeld waits
    // until it is done.
    void WriteHeld();

    // Makes the folder and those above it as needed, creates the file in it, writes what is held
    // and removes the oldest logs beyond the newest RUN_LOGS_KEPT; no header may be due. Returns
    // why it could not (nothing is held any longer then), or the empty text.
    std::wstring Open(const std::wstring& folder, const std::wstring& fileName);

    // Nothing more is held or written; the file is closed.
    void Close();

private:
    class Lock;
    struct HeldLine {
        SYSTEMTIME time;
        std::wstring text;
    };

    std::string FileBytes(const SYSTEMTIME& time, const std::wstring& text);
    DWORD WriteBytes(const std::string& bytes);
    void RemoveOldLogs(const std::wstring& folder);

    CRITICAL_SECTION section;
    // The lines that wait for the file, in the order of their times.
    std::vector<HeldLine> held;
    // Where in `held` the header goes, while it is due; the lines from there on wait for it.
    std::size_t headerAt;
    SYSTEMTIME headerTime = {};
    DWORD holdStart = 0;
    UniqueFileHandle file;
    std::size_t usedBytes;
    bool full = false;
    bool closed = false;
};

// The longest that lines wait for the header, so that a run that hangs still leaves its log.
inline constexpr DWORD LONGEST_HOLD_MS = 1000;

// Makes a folder and the folders above it that are missing; 0 or the error.
DWORD MakeFolders(const std::wstring& folder);

// The write of the log's file: WriteFile. Tests put their own function here to fail as a full
// disk does (ERROR_DISK_FULL), which they cannot make happen.
extern decltype(&::WriteFile) WriteFileForLog;

// The run's log of this process, as the entry point and the run control use it.

// Called first in the entry point: the lines written from here on are held for the log.
void HoldRunLines();

// Called once the launcher knows it is the only copy: keeps a log unless the drive's
// configuration turns it off ("Log=0"), its header in this place. The header is collected and
// the lines stay in memory until WriteHeldRunLog, LONGEST_HOLD_MS at the longest, so that
// neither costs the start of the application anything.
void OpenRunLog();

// RunLog::HoldLeftMs of this run's log; 0 without one.
unsigned long RunLogHoldLeftMs();

// RunLog::WriteHeld of this run's log: called where the run shows the splash or a box, and at
// its end.
void WriteHeldRunLog();

// The run's last line, with its outcome and exit code, and the log closed. A run that opened
// no log (a second copy) writes nothing.
void EndRunLog(int exitCode);

// The folder of the logs under the user's local application data folder, which Windows gives.
std::wstring RunLogFolder(const std::wstring& localAppData);

// The run's last line.
std::wstring RunEndLine(const std::wstring& outcome, int exitCode);
