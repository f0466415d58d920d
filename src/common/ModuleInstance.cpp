#include "common/ModuleInstance.h"

HINSTANCE ModuleInstance = nullptr;
