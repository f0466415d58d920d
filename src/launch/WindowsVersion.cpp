/*
 * Asks GetVersionExW once and answers later calls from the stored result.
 */
#include "launch/WindowsVersion.h"

#include <windows.h>

namespace {

bool versionKnown = false;
bool majorAbove5 = false;

} // namespace

bool IsWindowsMajorAbove5()
{
    if (versionKnown) {
        return majorAbove5;
    }
    OSVERSIONINFOEXW version = {};
    version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
    // Both records begin with the same fields, so one buffer serves either call.
    auto* record = reinterpret_cast<OSVERSIONINFOW*>(&version);
    if (!GetVersionExW(record)) {
        // Systems that only know the older, shorter record.
        version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
        GetVersionExW(record);
    }
    // Zero, hence false, if both calls failed.
    majorAbove5 = version.dwMajorVersion > 5;
    versionKnown = true;
    return majorAbove5;
}
