#pragma once

#include <string>
#include <vector>

// What the launcher would see of the camera on this PC.
struct DeviceReport {
    std::vector<std::wstring> lines;
    bool cameraSeen;
};

// Lists every present disk's and CD-ROM drive's parent device identifier with the
// launcher's own enumeration, and matches them with the launcher's own code against the
// configuration file in the drive folder; names the difference where only the vendor or
// only the product identifier is the camera's.
DeviceReport ListDevices(const std::wstring& folder);
