#pragma once

#include <windows.h>

// The module instance handle that the entry point received, kept for the whole run.
extern HINSTANCE ModuleInstance;
