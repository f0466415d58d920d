#pragma once

#include "common/UniqueHandle.h"

#include <windows.h>

#include <string>

// The run's log file. Lines come from both of the launcher's threads, each written to the file
// as it comes, so that a run that hangs or is ended from outside leaves its log up to there.
// Lines that come before the file is open are held and written first. A log that cannot be
// made or written is given up: the run goes on without it.
class RunLog {
public:
    RunLog();
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // Adds a line, time-stamped with the time it was written: written to the file, or held until
    // Open. Lines are added in the order of their times. Returns the error of a write that failed
    // (the log is closed then), otherwise 0.
    DWORD Add(const SYSTEMTIME& time, const std::wstring& text);

    // Makes the folder and those above it as needed, creates the file in it, writes what is
    // held and removes the oldest logs beyond the newest RUN_LOGS_KEPT. Returns why it could
    // not (nothing is held any longer then), or the empty text.
    std::wstring Open(const std::wstring& folder, const std::wstring& fileName);

    // Nothing more is held or written; the file is closed.
    void Close();

private:
    DWORD Write(const std::string& bytes);
    void RemoveOldLogs(const std::wstring& folder);

    CRITICAL_SECTION lock;
    UniqueFileHandle file;
    std::string held;
    std::size_t usedBytes;
    bool full = false;
    bool closed = false;
};

// Makes a folder and the folders above it that are missing; 0 or the error.
DWORD MakeFolders(const std::wstring& folder);
