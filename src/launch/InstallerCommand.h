#pragma once

#include "launch/InstallerRun.h"

class ProcessLauncher;

// Runs the camera software's installer from the launcher's folder, hidden, and waits for it
// and for every process it starts.
class InstallerCommand {
public:
    // How the run went; the installation has ended by the time this returns.
    InstallerRun Run();
};

// Starts the installer in its own folder as the launcher is set up: through the shell, or else
// by process creation, which falls back to the shell when Windows says the installer needs
// rights that only the shell can ask for, or is no program at all (a Windows Installer package,
// which the shell opens with its program).
InstallerRun LaunchInstaller(ProcessLauncher& launcher, bool throughShell);

// The installed application as the registry stores it now, its file's directory entry and the
// key's last-write time; the file itself is not opened.
StoredApplication LookAtStoredApplication();
