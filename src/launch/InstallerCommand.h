#pragma once

class ProcessLauncher;

// Runs the camera software's installer from the launcher's folder, hidden, and waits for it.
class InstallerCommand {
public:
    // True when the installer was started; it has ended by the time this returns.
    bool Run();
};

// Starts the installer as the launcher is set up: through the shell, or else by process
// creation, which falls back to the shell when Windows says the installer needs rights that
// only the shell can ask for. True when it was started.
bool LaunchInstaller(ProcessLauncher& launcher, bool throughShell);
