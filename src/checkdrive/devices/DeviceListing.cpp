#include "checkdrive/devices/DeviceListing.h"

#include "checkdrive/config/DriveCheck.h"
#include "checkdrive/config/DriveConfiguration.h"
#include "checkdrive/devices/DeviceDifference.h"
#include "config/LauncherConfig.h"
#include "device/DiskDeviceEnumerator.h"
#include "device/VidPidMatch.h"

namespace {

std::wstring KindName(StorageKind kind)
{
    return kind == StorageKind::Disk ? L"disk  " : L"CD-ROM";
}

} // namespace

DeviceReport ListDevices(const std::wstring& folder)
{
    const DriveConfiguration configuration(DriveFolderPath(folder));
    const LauncherConfig& config = configuration.GetConfig();
    std::vector<ParentDevice> devices;
    DiskDeviceEnumerator().GetParentDevices(devices);
    std::vector<std::wstring> ids;
    for (const ParentDevice& device : devices) {
        ids.push_back(device.id);
    }
    const std::size_t match = config.FindMatchingId(ids);

    DeviceReport report;
    report.cameraSeen = match != std::wstring::npos;
    const std::wstring camera = L"VID " + config.GetVid() + L", PID " + config.GetPid();
    report.lines.push_back(L"The camera in TolvaDevice.Inf: " + camera + L".");
    report.lines.push_back(devices.empty() ? L"No disk or CD-ROM drive is present."
                                           : L"Present disks, then CD-ROM drives (their parent device identifiers):");
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const std::wstring& id = devices[i].id;
        std::wstring line = L"  " + KindName(devices[i].kind) + L"  " + (id.empty() ? L"(unreadable)" : id);
        if (i == match) {
            line += L"  <- the camera";
        } else {
            const std::wstring difference =
                DescribeDifference(ValueAfterMarker(id, VID_MARKER), ValueAfterMarker(id, PID_MARKER), config.GetVid(),
                                   config.GetPid());
            if (!difference.empty()) {
                line += L"  <- " + difference;
            }
        }
        report.lines.push_back(line);
    }
    report.lines.push_back(report.cameraSeen
                               ? L"The camera is connected: the launcher finds it."
                               : L"The camera is not connected: no device carries " + camera +
                                     L", so the launcher shows its error box.");
    if (!config.IsCheckForced()) {
        report.lines.push_back(L"Force is not 1 in TolvaDevice.Inf: the launcher starts without looking for the camera.");
    }
    return report;
}
