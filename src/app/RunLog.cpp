#include "app/RunLog.h"

#include "app/RunHeader.h"
#include "app/RunLogText.h"
#include "common/ProgramFolder.h"
#include "common/RunLine.h"
#include "common/TextRules.h"
#include "config/LauncherConfig.h"

#include <shlobj.h>

#include <utility>

namespace {

const std::size_t NO_HEADER = static_cast<std::size_t>(-1);

// Why no log is kept: in the debugger output, the only place left.
void SayNoLog(const std::wstring& reason)
{
    WriteRunLine(L"start.exe: no log of this run: " + reason + L"\n");
}

// Ends the hold of a log that the run has not written by then.
DWORD WINAPI WriteHeldWhenHoldEnds(LPVOID log)
{
    Sleep(LONGEST_HOLD_MS);
    static_cast<RunLog*>(log)->WriteHeld();
    return 0;
}

// Opens the log in the user's folder under a name of this run; why it could not, or the empty text.
std::wstring OpenInUsersFolder(RunLog& log)
{
    wchar_t localAppData[MAX_PATH] = {};
    const HRESULT result = SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, localAppData);
    if (FAILED(result)) {
        return L"the user's local application data folder is not known, error 0x" +
               HexText(static_cast<unsigned long>(result), 8);
    }
    const std::wstring folder = RunLogFolder(localAppData);
    if (IsOnSameDrive(folder, ProgramFolder())) {
        return L"the folder " + folder + L" lies on the launcher's own drive";
    }
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    return log.Open(folder, RunLogFileName(now, GetCurrentProcessId()));
}

} // namespace

decltype(&::WriteFile) WriteFileForLog = ::WriteFile;

// The log's one lock, for a scope: lines come from the launcher's threads one at a time, so that
// they keep the order of their times in both outputs.
class RunLog::Lock {
public:
    explicit Lock(RunLog& log) : section(log.section) { EnterCriticalSection(&section); }
    ~Lock() { LeaveCriticalSection(&section); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    CRITICAL_SECTION& section;
};

RunLog::RunLog() : headerAt(NO_HEADER), usedBytes(sizeof(RUN_LOG_BOM) - 1)
{
    InitializeCriticalSection(&section);
}

RunLog::~RunLog()
{
    Close();
    DeleteCriticalSection(&section);
}

DWORD RunLog::Add(const std::wstring& text)
{
    const Lock locked(*this);
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    if (headerAt == NO_HEADER) {
        OutputDebugStringW(text.c_str());
    }
    if (closed) {
        return 0;
    }
    if (!file) {
        held.push_back(HeldLine{now, text});
        return 0;
    }
    const DWORD error = WriteBytes(FileBytes(now, text));
    if (error != 0) {
        // The log is closed by now: this line goes to the debugger output alone.
        WriteRunLine(L"start.exe: the log of this run stops here: writing failed, error " + DecimalText(error) + L"\n");
    }
    return error;
}

void RunLog::HoldForHeader()
{
    {
        const Lock locked(*this);
        GetLocalTime(&headerTime);
        headerAt = held.size();
        holdStart = GetTickCount();
    }
    const UniqueKernelHandle writer(CreateThread(nullptr, 0, WriteHeldWhenHoldEnds, this, 0, nullptr));
    if (!writer) {
        WriteHeld();
    }
}

unsigned long RunLog::HoldLeftMs()
{
    const Lock locked(*this);
    const DWORD heldMs = GetTickCount() - holdStart;
    return headerAt != NO_HEADER && heldMs < LONGEST_HOLD_MS ? LONGEST_HOLD_MS - heldMs : 0;
}

void RunLog::WriteHeld()
{
    // The lock is held to the end: the run's end, coming while the hold's own thread writes,
    // waits until the file is made. A line that this thread writes meanwhile (a function that
    // cannot be bound at its first call) follows the header.
    const Lock locked(*this);
    if (headerAt == NO_HEADER) {
        return;
    }
    const std::vector<std::wstring> header = RunHeaderLines(LauncherConfig());
    std::vector<HeldLine> lines;
    lines.swap(held);
    // Both outputs read as if the header had been written in its place.
    for (std::size_t i = 0; i < headerAt; ++i) {
        held.push_back(std::move(lines[i]));
    }
    for (const std::wstring& line : header) {
        OutputDebugStringW(line.c_str());
        held.push_back(HeldLine{headerTime, line});
    }
    for (std::size_t i = headerAt; i < lines.size(); ++i) {
        OutputDebugStringW(lines[i].text.c_str());
        held.push_back(std::move(lines[i]));
    }
    headerAt = NO_HEADER;
    const std::wstring failure = OpenInUsersFolder(*this);
    if (!failure.empty()) {
        Close();
        SayNoLog(failure);
    }
}

std::string RunLog::FileBytes(const SYSTEMTIME& time, const std::wstring& text)
{
    std::string line = RunLogLine(time, text);
    const std::size_t noticeBytes = RunLogLine(time, RUN_LOG_FULL_TEXT).size();
    switch (FateOfLine(usedBytes, line.size(), noticeBytes, full)) {
    case LineFate::Written:
        break;
    case LineFate::Full:
        full = true;
        line = RunLogLine(time, RUN_LOG_FULL_TEXT);
        break;
    case LineFate::Dropped:
        return std::string();
    }
    usedBytes += line.size();
    return line;
}

DWORD RunLog::WriteBytes(const std::string& bytes)
{
    DWORD written = 0;
    if (bytes.empty() ||
        (WriteFileForLog(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size())) {
        return 0;
    }
    const DWORD error = GetLastError();
    file.reset();
    closed = true;
    return error != 0 ? error : ERROR_WRITE_FAULT;
}

std::wstring RunLog::Open(const std::wstring& folder, const std::wstring& fileName)
{
    const Lock locked(*this);
    if (closed || file) {
        return L"it is closed already";
    }
    const DWORD folderError = MakeFolders(folder);
    if (folderError != 0) {
        Close();
        return L"the folder " + folder + L" cannot be made, error " + DecimalText(folderError);
    }
    const std::wstring path = folder + L'\\' + fileName;
    // Readers (Notepad, a copy to send to support) may open it while the run goes on; nobody
    // removes it meanwhile.
    file.reset(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        Close();
        return L"the file " + path + L" cannot be made, error " + DecimalText(error);
    }
    std::string bytes = RUN_LOG_BOM;
    for (const HeldLine& line : held) {
        bytes += FileBytes(line.time, line.text);
    }
    held.clear();
    const DWORD writeError = WriteBytes(bytes);
    if (writeError != 0) {
        return L"the file " + path + L" cannot be written, error " + DecimalText(writeError);
    }
    RemoveOldLogs(folder);
    return std::wstring();
}

void RunLog::RemoveOldLogs(const std::wstring& folder)
{
    std::vector<RunLogFile> found;
    WIN32_FIND_DATAW entry = {};
    UniqueFindHandle search(FindFirstFileW((folder + L"\\start-*.log").c_str(), &entry));
    if (!search) {
        return;
    }
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            const ULONGLONG created =
                (static_cast<ULONGLONG>(entry.ftCreationTime.dwHighDateTime) << 32) | entry.ftCreationTime.dwLowDateTime;
            found.push_back(RunLogFile{entry.cFileName, created});
        }
    } while (FindNextFileW(search.get(), &entry));
    for (const std::wstring& name : RunLogsToRemove(found, RUN_LOGS_KEPT)) {
        DeleteFileW((folder + L'\\' + name).c_str());
    }
}

void RunLog::Close()
{
    const Lock locked(*this);
    closed = true;
    held.clear();
    headerAt = NO_HEADER;
    file.reset();
}

DWORD MakeFolders(const std::wstring& folder)
{
    if (CreateDirectoryW(folder.c_str(), nullptr)) {
        return 0;
    }
    DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS) {
        const DWORD attributes = GetFileAttributesW(folder.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : error;
    }
    const std::size_t parentEnd = folder.find_last_of(L"\\/");
    // Only a missing folder above is made; the root of a drive or share is never made.
    if (error != ERROR_PATH_NOT_FOUND || parentEnd == std::wstring::npos || parentEnd < 3) {
        return error;
    }
    error = MakeFolders(folder.substr(0, parentEnd));
    if (error != 0) {
        return error;
    }
    return CreateDirectoryW(folder.c_str(), nullptr) ? 0 : GetLastError();
}

namespace {

// Lives to the end of the process: the worker thread may still write while the entry point
// returns, and what it writes then goes nowhere.
RunLog* processLog = nullptr;
// Whether the run is the only copy, which decided on a log and ends it with its last line.
bool decided = false;

void AddToProcessLog(const wchar_t* text)
{
    processLog->Add(text);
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

void HoldRunLines()
{
    processLog = new RunLog;
    decided = false;
    SetRunLineSink(AddToProcessLog);
}

void OpenRunLog()
{
    decided = true;
    const LauncherConfig config;
    if (!config.IsLogOn()) {
        processLog->Close();
        SayNoLog(L"Log=0 in " + config.GetConfigPath());
        return;
    }
    // The header is collected when the log is written, and stands here all the same.
    processLog->HoldForHeader();
}

unsigned long RunLogHoldLeftMs()
{
    return processLog != nullptr ? processLog->HoldLeftMs() : 0;
}

void WriteHeldRunLog()
{
    // A process that holds no lines (a test of the worker) has no log to write.
    if (processLog != nullptr) {
        processLog->WriteHeld();
    }
}

void EndRunLog(int exitCode)
{
    processLog->WriteHeld();
    if (decided) {
        WriteRunLine(RunEndLine(RunOutcome(), exitCode));
    }
    processLog->Close();
}
