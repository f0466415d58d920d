#include "app/InstanceGuard.h"

UniqueKernelHandle InstanceMutex;

bool IsAlreadyRunning()
{
    InstanceMutex.reset(CreateMutexW(nullptr, TRUE, L"STARTTOLVA$"));
    return GetLastError() == ERROR_ALREADY_EXISTS;
}
