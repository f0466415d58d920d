#pragma once

// Runs the camera software's installer from the launcher's folder, hidden, and waits for it.
class InstallerCommand {
public:
    // True when the installer was started; it has ended by the time this returns.
    bool Run();
};
