#include "checkdrive/report/CrashEnd.h"

#include <windows.h>

#include <string>

namespace {

// Written with the system's own calls: after a crash, nothing of the C runtime can be trusted.
LONG WINAPI EndCrashed(EXCEPTION_POINTERS* pointers)
{
    char line[] = "checkdrive: crashed with exception 0x00000000; the check did not finish\r\n";
    const DWORD code = pointers != nullptr && pointers->ExceptionRecord != nullptr
                           ? pointers->ExceptionRecord->ExceptionCode
                           : 0;
    char* digits = line + sizeof("checkdrive: crashed with exception 0x") - 1;
    for (int i = 0; i < 8; ++i) {
        digits[i] = "0123456789ABCDEF"[(code >> (28 - 4 * i)) & 0xF];
    }
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, sizeof(line) - 1, &written, nullptr);
    // Not ExitProcess: the crashed thread may hold the loader's lock, which DLLs' detaching takes.
    TerminateProcess(GetCurrentProcess(), EXIT_NOT_FINISHED);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

void EndOnCrash()
{
    // No error box for a fault, none for a drive without a medium: findings, not dialogs.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(EndCrashed);
}

void FaultWhenAsked(const wchar_t* place)
{
    wchar_t asked[32] = {};
    const DWORD length = GetEnvironmentVariableW(L"TOLVA_CHECKDRIVE_FAULT", asked, 32);
    if (length == 0 || length >= 32 || lstrcmpW(asked, place) != 0) {
        return;
    }
    const std::wstring what = place;
    if (what.size() > 7 && what.compare(what.size() - 7, 7, L"-memory") == 0) {
        for (;;) {
            char* const taken = static_cast<char*>(VirtualAlloc(nullptr, 16 << 20, MEM_COMMIT, PAGE_READWRITE));
            for (std::size_t page = 0; taken != nullptr && page < (16u << 20); page += 4096) {
                taken[page] = 1;
            }
            Sleep(taken != nullptr ? 10 : 100);
        }
    }
    if (what.size() > 5 && what.compare(what.size() - 5, 5, L"-hang") == 0) {
        for (volatile unsigned spin = 0;; spin = spin + 1) {
        }
    }
    if (what.size() > 5 && what.compare(what.size() - 5, 5, L"-wait") == 0) {
        Sleep(INFINITE);
    }
    volatile int* volatile target = nullptr;
    *target = 0;
}
