#pragma once

#include <windows.h>

// Starts the installed application at once, or shows the splash while a worker thread
// installs the software and then starts it.
void LaunchOrInstall(int showCommand);

// The splash run on the main thread.
void RunSplash(int showCommand);

// The worker thread: installer (when still needed), application, report. Its parameter
// is the splash window object.
DWORD WINAPI InstallWorker(LPVOID splashWindow);
