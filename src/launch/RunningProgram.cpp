#include "launch/RunningProgram.h"

#include "common/UniqueHandle.h"
#include "launch/ProcessFacts.h"

#include <windows.h>
#include <tlhelp32.h>

bool IsRunningInSession(const std::wstring& programPath)
{
    const std::wstring program = LongPath(programPath);
    const HANDLE opened = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (program.empty() || opened == INVALID_HANDLE_VALUE) {
        return false;
    }
    UniqueFileHandle snapshot(opened);
    DWORD session = 0;
    const bool sessionKnown = ProcessIdToSessionId(GetCurrentProcessId(), &session) != FALSE;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        // Not by the snapshot's file name, which may be the short one that the program was
        // started by.
        DWORD itsSession = 0;
        if (sessionKnown && ProcessIdToSessionId(entry.th32ProcessID, &itsSession) && itsSession != session) {
            continue;
        }
        UniqueKernelHandle process(OpenProcess(FollowingAccess(), FALSE, entry.th32ProcessID));
        if (process && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT &&
            IsSameFileName(LongPath(ImageName(process.get())), program)) {
            return true;
        }
    }
    return false;
}
