// The device-match operations of LauncherConfig.
#include "config/LauncherConfig.h"

#include "common/RunLine.h"
#include "device/DiskDeviceEnumerator.h"
#include "device/VidPidMatch.h"

bool LauncherConfig::IsDeviceAttached() const
{
    // With the check off no drives are listed at all, and the camera counts as attached.
    if (!forceCheck) {
        WriteRunLine(L"start.exe: Force is not 1: the camera is not looked for\n");
        return true;
    }
    std::vector<std::wstring> parentIds;
    DiskDeviceEnumerator().GetParentDeviceIds(parentIds);
    // match is a position in parentIds, so the list must stay unchanged until DeviceMatchLine has
    // used both. An empty list gives npos, which means not attached.
    const std::size_t match = FindMatchingId(parentIds);
    WriteRunLine(DeviceMatchLine(parentIds, match, vid, pid));
    return match != std::wstring::npos;
}

bool LauncherConfig::MatchesVidPid(std::wstring vendor, std::wstring product) const
{
    return VidPidMatches(vendor, product, vid, pid);
}

std::size_t LauncherConfig::FindMatchingId(const std::vector<std::wstring>& parentIds) const
{
    for (std::size_t i = 0; i < parentIds.size(); ++i) {
        // Both values are cut from the same identifier, so one device's vendor and another's
        // product do not add up to a match.
        if (MatchesVidPid(ValueAfterMarker(parentIds[i], VID_MARKER), ValueAfterMarker(parentIds[i], PID_MARKER))) {
            return i;
        }
    }
    return std::wstring::npos;
}
