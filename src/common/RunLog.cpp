#include "common/RunLog.h"

#include "common/RunLogText.h"
#include "common/TextRules.h"

#include <vector>

namespace {

// Holds the log's lock for a scope.
class LogLock {
public:
    explicit LogLock(CRITICAL_SECTION& section) : section(section) { EnterCriticalSection(&section); }
    ~LogLock() { LeaveCriticalSection(&section); }
    LogLock(const LogLock&) = delete;
    LogLock& operator=(const LogLock&) = delete;

private:
    CRITICAL_SECTION& section;
};

} // namespace

RunLog::RunLog() : held(RUN_LOG_BOM), usedBytes(held.size())
{
    InitializeCriticalSection(&lock);
}

RunLog::~RunLog()
{
    Close();
    DeleteCriticalSection(&lock);
}

DWORD RunLog::Add(const SYSTEMTIME& time, const std::wstring& text)
{
    LogLock locked(lock);
    if (closed) {
        return 0;
    }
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
        return 0;
    }
    usedBytes += line.size();
    if (!file) {
        held += line;
        return 0;
    }
    return Write(line);
}

DWORD RunLog::Write(const std::string& bytes)
{
    DWORD written = 0;
    if (WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size()) {
        return 0;
    }
    const DWORD error = GetLastError();
    file.reset();
    closed = true;
    return error != 0 ? error : ERROR_WRITE_FAULT;
}

std::wstring RunLog::Open(const std::wstring& folder, const std::wstring& fileName)
{
    LogLock locked(lock);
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
    const DWORD writeError = Write(held);
    held.clear();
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
    LogLock locked(lock);
    closed = true;
    held.clear();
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
