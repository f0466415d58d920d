#pragma once

#include "config/AppVersion.h"

#include <windows.h>

#include <atomic>

class SplashWindow;

// Starts the installed application at once, or shows the splash while a worker thread
// installs the software, or upgrades an installed application older than the drive's AppVersion,
// and then starts it.
void LaunchOrInstall(int showCommand);

// The splash run on the main thread; upgrade: the installer runs over an installed application,
// of the version upgradeFrom.
void RunSplash(int showCommand, bool upgrade = false, PackedVersion upgradeFrom = 0);

// What the splash run shares with its worker: the window to report to, and what the worker
// found, written before it reports.
struct InstallWork {
    SplashWindow* splash;
    std::atomic<bool> failureToTell{false};
    // Set before the worker starts: the installer runs although an application is installed, and
    // that application's version.
    bool upgrade = false;
    PackedVersion upgradeFrom = 0;
};

// The worker thread: the held log written, installer (when still needed), application,
// report. Its parameter is the InstallWork of the splash run.
DWORD WINAPI InstallWorker(LPVOID work);
