#include "checkdrive/report/CrashEnd.h"

#include <windows.h>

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

void FaultWhenAsked()
{
    if (GetEnvironmentVariableW(L"TOLVA_CHECKDRIVE_FAULT", nullptr, 0) != 0) {
        volatile int* volatile target = nullptr;
        *target = 0;
    }
}
