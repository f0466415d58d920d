#include "checkdrive/program/ContainedReading.h"

#include "checkdrive/report/CrashEnd.h"
#include "common/UniqueHandle.h"
#include "launch/ProcessFacts.h"

#include <psapi.h>

namespace {

const DWORD LOOK_MILLISECONDS = 20;
// An answer is a few lines: a child that writes more is not answering.
const std::size_t LONGEST_ANSWER = 64 * 1024;

std::wstring OwnPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0) {
            return std::wstring();
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring Decimal(unsigned long long value)
{
    return std::to_wstring(value);
}

std::vector<std::wstring> Lines(const std::string& utf8)
{
    std::wstring text;
    if (!utf8.empty()) {
        const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
        text.resize(static_cast<std::size_t>(length > 0 ? length : 0));
        if (length > 0) {
            MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &text[0], length);
        }
    }
    std::vector<std::wstring> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find(L'\n', begin);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        std::wstring line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == L'\r') {
            line.pop_back();
        }
        lines.push_back(line);
        begin = end + 1;
    }
    return lines;
}

// Takes what the child has written so far; false when it wrote more than an answer.
bool Drain(HANDLE pipe, std::string& output)
{
    DWORD waiting = 0;
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0) {
        if (output.size() + waiting > LONGEST_ANSWER) {
            return false;
        }
        const std::size_t had = output.size();
        output.resize(had + waiting);
        DWORD read = 0;
        if (!ReadFile(pipe, &output[had], waiting, &read, nullptr)) {
            output.resize(had);
            return true;
        }
        output.resize(had + read);
    }
    return true;
}

SIZE_T MemoryOf(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(process, &counters, sizeof(counters))) {
        return 0;
    }
    return counters.PagefileUsage > counters.WorkingSetSize ? counters.PagefileUsage : counters.WorkingSetSize;
}

// The processor time that the process's threads have used, thread by thread: Wine counts another
// process's own times otherwise (see ProcessFacts.h).
DWORD ProcessorMilliseconds(DWORD processId)
{
    ULONGLONG used = 0;
    for (const ThreadTime& thread : ThreadsOf({processId})) {
        used += thread.used;
    }
    return static_cast<DWORD>(used / 10000);
}

} // namespace

ContainedAnswer ReadContained(const wchar_t* mode, const std::wstring& path)
{
    ContainedAnswer answer;
    SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        answer.failure = L"it could not be started, Windows error " + Decimal(GetLastError());
        return answer;
    }
    const UniqueKernelHandle output(readEnd);
    UniqueKernelHandle childOutput(writeEnd);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    const UniqueHandle<FileHandleTraits> nothing(
        CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                    OPEN_EXISTING, 0, nullptr));

    const UniqueKernelHandle job(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_PROCESS_MEMORY |
                                              JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    limits.ProcessMemoryLimit = CONTAINED_MEMORY;
    if (job) {
        SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits));
    }

    std::wstring command = L"\"" + OwnPath() + L"\" " + mode + L" \"" + path + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing.get();
    startup.hStdOutput = writeEnd;
    startup.hStdError = nothing.get();
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &started)) {
        answer.failure = L"it could not be started, Windows error " + Decimal(GetLastError());
        return answer;
    }
    const UniqueKernelHandle process(started.hProcess);
    const UniqueKernelHandle thread(started.hThread);
    childOutput.reset();
    // Where the checker already runs in a job that allows none inside it (Windows before 8), the
    // checker's own looks still bound the child.
    if (job) {
        AssignProcessToJobObject(job.get(), process.get());
    }
    ResumeThread(thread.get());

    std::string written;
    const DWORD startedAt = GetTickCount();
    unsigned looks = 0;
    for (;;) {
        const DWORD ended = WaitForSingleObject(process.get(), LOOK_MILLISECONDS);
        if (!Drain(output.get(), written)) {
            TerminateProcess(process.get(), EXIT_NOT_FINISHED);
            answer.failure = L"it wrote more than an answer";
            return answer;
        }
        if (ended == WAIT_OBJECT_0) {
            break;  // all it wrote was in the pipe before it ended, and has been taken
        }
        if (MemoryOf(process.get()) > CONTAINED_MEMORY) {
            TerminateProcess(process.get(), EXIT_NOT_FINISHED);
            answer.failure = L"it took over " + Decimal(CONTAINED_MEMORY >> 20) + L" MB";
            return answer;
        }
        // Its threads are counted at every 25th look: their snapshot costs more than the look.
        if (++looks % 25 == 0 && ProcessorMilliseconds(started.dwProcessId) > CONTAINED_MILLISECONDS) {
            TerminateProcess(process.get(), EXIT_NOT_FINISHED);
            answer.failure = L"it ran over " + Decimal(CONTAINED_MILLISECONDS / 1000) + L" s of the processor";
            return answer;
        }
        if (GetTickCount() - startedAt > CONTAINED_WAIT_MILLISECONDS) {
            TerminateProcess(process.get(), EXIT_NOT_FINISHED);
            answer.failure = L"it ran over " + Decimal(CONTAINED_WAIT_MILLISECONDS / 1000) + L" s";
            return answer;
        }
    }
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    answer.lines = Lines(written);
    if (code != 0 || answer.lines.empty() || answer.lines.back() != ANSWER_END) {
        answer.lines.clear();
        answer.failure = L"it crashed, exit code " + Decimal(code);
        return answer;
    }
    answer.lines.pop_back();
    answer.answered = true;
    return answer;
}

std::wstring EncodedValue(const std::wstring& value)
{
    std::wstring encoded;
    for (const wchar_t c : value) {
        encoded += c == L'%' ? L"%25" : c == L'\r' ? L"%0D" : c == L'\n' ? L"%0A" : std::wstring(1, c);
    }
    return encoded;
}

std::wstring DecodedValue(const std::wstring& encoded)
{
    std::wstring value;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const std::wstring next = encoded.substr(i, 3);
        if (next == L"%25" || next == L"%0D" || next == L"%0A") {
            value += next == L"%25" ? L'%' : next == L"%0D" ? L'\r' : L'\n';
            i += 2;
        } else {
            value += encoded[i];
        }
    }
    return value;
}
