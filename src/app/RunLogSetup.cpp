#include "app/RunLogSetup.h"

#include "app/RunHeader.h"
#include "common/ProgramFolder.h"
#include "common/RunLine.h"
#include "common/RunLog.h"
#include "common/RunLogText.h"
#include "common/TextRules.h"
#include "common/UniqueHandle.h"
#include "config/LauncherConfig.h"

#include <windows.h>
#include <shlobj.h>

namespace {

// Lives to the end of the process: the worker thread may still write while the entry point
// returns, and what it writes then goes nowhere.
RunLog* processLog = nullptr;
bool opened = false;
// Whether the header and the file are still to be made (OpenRunLog decided to keep a log,
// WriteHeldRunLog has not made them yet), under its own lock: the main thread and the one-second
// writer may both come.
bool fileDue = false;
CRITICAL_SECTION fileLock;
// Made by HoldRunLines; a process that holds no lines (a test of the worker) has no file to make.
bool lockMade = false;
// The longest that the lines stay in memory, so that a run that hangs still leaves its log.
const DWORD LONGEST_HOLD_MS = 1000;
DWORD holdStart = 0;

void AddToLog(const SYSTEMTIME& time, const wchar_t* text)
{
    const DWORD error = processLog->Add(time, text);
    if (error != 0) {
        // The log is closed by now: this line goes to the debugger output alone.
        WriteRunLine(L"start.exe: the log of this run stops here: writing failed, error " + DecimalText(error) + L"\n");
    }
}

// Why no log is kept: in the debugger output, the only place left.
void GiveUpLog(const std::wstring& reason)
{
    processLog->Close();
    WriteRunLine(L"start.exe: no log of this run: " + reason + L"\n");
}

} // namespace

std::wstring RunLogFolder(const std::wstring& localAppData)
{
    std::wstring folder = localAppData;
    if (!folder.empty() && !IsPathSeparator(folder.back())) {
        folder += L'\\';
    }
    return folder + L"Vexmor\\Plurivo Tolva\\Logs";
}

std::wstring RunEndLine(const std::wstring& outcome, int exitCode)
{
    return L"start.exe: the run ends: " + (outcome.empty() ? std::wstring(L"nothing was started") : outcome) +
           L"; exit code " + DecimalText(static_cast<unsigned long>(exitCode)) + L"\n";
}

namespace {

// Makes the file of a log that OpenRunLog decided to keep, and writes what is held into it.
void MakeLogFile()
{
    wchar_t localAppData[MAX_PATH] = {};
    const HRESULT result = SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, localAppData);
    if (FAILED(result)) {
        GiveUpLog(L"the user's local application data folder is not known, error 0x" +
                  HexText(static_cast<unsigned long>(result), 8));
        return;
    }
    const std::wstring folder = RunLogFolder(localAppData);
    if (IsOnSameDrive(folder, ProgramFolder())) {
        GiveUpLog(L"the folder " + folder + L" lies on the launcher's own drive");
        return;
    }
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    const std::wstring failure = processLog->Open(folder, RunLogFileName(now, GetCurrentProcessId()));
    if (!failure.empty()) {
        GiveUpLog(failure);
    }
}

// Writes the held lines once the longest hold is over, unless the run has written them already;
// the log it was started for may be another one's by then (the tests make several runs).
DWORD WINAPI WriteHeldLinesLater(LPVOID log)
{
    Sleep(LONGEST_HOLD_MS);
    if (log == processLog) {
        WriteHeldRunLog();
    }
    return 0;
}

} // namespace

void HoldRunLines()
{
    if (!lockMade) {
        InitializeCriticalSection(&fileLock);
        lockMade = true;
    }
    processLog = new RunLog;
    fileDue = false;
    SetRunLineSink(AddToLog);
}

void OpenRunLog()
{
    opened = true;
    const LauncherConfig config;
    if (!config.IsLogOn()) {
        GiveUpLog(L"Log=0 in " + config.GetConfigPath());
        return;
    }
    // The header is collected when the log is written, and stands here all the same.
    HoldForRunHead();
    holdStart = GetTickCount();
    fileDue = true;
    const UniqueKernelHandle writer(CreateThread(nullptr, 0, WriteHeldLinesLater, processLog, 0, nullptr));
    if (!writer) {
        WriteHeldRunLog();
    }
}

unsigned long RunLogHoldLeftMs()
{
    if (!lockMade) {
        return 0;
    }
    EnterCriticalSection(&fileLock);
    const DWORD held = GetTickCount() - holdStart;
    const DWORD left = fileDue && held < LONGEST_HOLD_MS ? LONGEST_HOLD_MS - held : 0;
    LeaveCriticalSection(&fileLock);
    return left;
}

void WriteHeldRunLog()
{
    if (!lockMade) {
        return;
    }
    EnterCriticalSection(&fileLock);
    if (fileDue) {
        fileDue = false;
        WriteRunHead(RunHeaderLines(LauncherConfig()));
        MakeLogFile();
    }
    LeaveCriticalSection(&fileLock);
}

void EndRunLog(int exitCode)
{
    WriteHeldRunLog();
    if (opened) {
        WriteRunLine(RunEndLine(RunOutcome(), exitCode));
    }
    processLog->Close();
}
