#include "launch/ProcessFacts.h"

#include "common/UniqueHandle.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>

namespace {

// Vista's access right for the image name, which even an elevated process grants.
const DWORD QUERY_LIMITED_INFORMATION = 0x1000;
// Its counterpart for a thread's times.
const DWORD THREAD_QUERY_LIMITED = 0x0800;

template <typename Function>
Function Kernel32Function(const char* name)
{
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel != nullptr ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(kernel, name)))
                             : nullptr;
}

using QueryImageName = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);
using CompareOrdinal = int(WINAPI*)(LPCWSTR, int, LPCWSTR, int, BOOL);

// Windows Vista and later have QueryFullProcessImageNameW, which also reads a 64-bit process;
// XP has only psapi's module name.
QueryImageName ImageNameQuery()
{
    return Kernel32Function<QueryImageName>("QueryFullProcessImageNameW");
}

ULONGLONG Ticks(const FILETIME& time)
{
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

} // namespace

DWORD FollowingAccess()
{
    return SYNCHRONIZE | (ImageNameQuery() != nullptr ? QUERY_LIMITED_INFORMATION
                                                      : PROCESS_QUERY_INFORMATION | PROCESS_VM_READ);
}

std::wstring ImageName(HANDLE process)
{
    wchar_t image[MAX_PATH + 1] = {};
    DWORD size = MAX_PATH;
    const QueryImageName queryImage = ImageNameQuery();
    const bool read = queryImage != nullptr ? queryImage(process, 0, image, &size) != FALSE
                                            : GetModuleFileNameExW(process, nullptr, image, MAX_PATH) != 0;
    return read ? std::wstring(image) : std::wstring();
}

ProcessTimes TimesOf(HANDLE process)
{
    FILETIME created = {};
    FILETIME exited = {};
    FILETIME kernel = {};
    FILETIME user = {};
    ProcessTimes times;
    if (GetProcessTimes(process, &created, &exited, &kernel, &user)) {
        times.created = Ticks(created);
        times.exited = WaitForSingleObject(process, 0) == WAIT_OBJECT_0 ? Ticks(exited) : 0;
    }
    return times;
}

ULONGLONG BytesTransferred(HANDLE process)
{
    IO_COUNTERS io = {};
    return GetProcessIoCounters(process, &io) ? io.ReadTransferCount + io.WriteTransferCount : 0;
}

std::wstring LongPath(const std::wstring& path)
{
    wchar_t longPath[MAX_PATH + 1] = {};
    const DWORD length = path.empty() ? 0 : GetLongPathNameW(path.c_str(), longPath, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(longPath) : path;
}

ULONGLONG SystemTimeNow()
{
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    return Ticks(now);
}

bool IsSameFileName(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    const CompareOrdinal compareOrdinal = Kernel32Function<CompareOrdinal>("CompareStringOrdinal");
    if (compareOrdinal != nullptr) {
        return compareOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
               CSTR_EQUAL;
    }
    // XP has no ordinal comparison: user32's conversion to upper case, which differs from the
    // file system's table in a few letters only.
    std::vector<wchar_t> upperA(a.begin(), a.end());
    std::vector<wchar_t> upperB(b.begin(), b.end());
    CharUpperBuffW(upperA.data(), static_cast<DWORD>(upperA.size()));
    CharUpperBuffW(upperB.data(), static_cast<DWORD>(upperB.size()));
    return upperA == upperB;
}

std::vector<ThreadTime> ThreadsOf(const std::vector<DWORD>& processIds)
{
    std::vector<ThreadTime> threads;
    const HANDLE opened = processIds.empty() ? INVALID_HANDLE_VALUE : CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (opened == INVALID_HANDLE_VALUE) {
        return threads;
    }
    UniqueFileHandle snapshot(opened);
    const DWORD access = ImageNameQuery() != nullptr ? THREAD_QUERY_LIMITED : THREAD_QUERY_INFORMATION;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry)) {
        if (std::find(processIds.begin(), processIds.end(), entry.th32OwnerProcessID) == processIds.end()) {
            continue;
        }
        UniqueKernelHandle thread(OpenThread(access, FALSE, entry.th32ThreadID));
        FILETIME created = {};
        FILETIME exited = {};
        FILETIME kernel = {};
        FILETIME user = {};
        if (thread && GetThreadTimes(thread.get(), &created, &exited, &kernel, &user)) {
            threads.push_back({entry.th32ThreadID, Ticks(created), Ticks(kernel) + Ticks(user)});
        }
    }
    return threads;
}
