#pragma once

#include "common/UniqueHandle.h"

// The single-instance mutex, owned by the main thread from the check to the shutdown.
extern UniqueKernelHandle InstanceMutex;

// Creates the mutex with initial ownership; true when another launcher already made it.
bool IsAlreadyRunning();
