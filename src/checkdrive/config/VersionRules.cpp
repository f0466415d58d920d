#include "checkdrive/config/VersionRules.h"

#include "checkdrive/config/StructureRules.h"
#include "config/ConfigKeys.h"

#include <string>

const wchar_t* const LEFT_OLDER_ONCE =
    L"the launcher runs the installer once on each PC, remembers there that it left the application older, and "
    L"from then on starts the older application without it, until the drive's AppVersion or the installed "
    L"version changes";

std::vector<Finding> AppVersionFindings(const ConfigReading& reading, const std::vector<IniLine>& lines,
                                        const FileVersionRead* installer)
{
    std::vector<Finding> out;
    const unsigned line = LineOfKey(lines, DEVICE_SECTION, APP_VERSION_KEY);
    if (reading.appVersion.empty()) {
        out.push_back({Severity::Info, 0,
                       L"AppVersion is not set: the launcher starts whatever version of the application is "
                       L"installed, and never runs the installer over it."});
        return out;
    }
    PackedVersion drive = 0;
    if (!ParseAppVersion(reading.appVersion, &drive)) {
        out.push_back({Severity::Error, line,
                       L"AppVersion " + Quoted(reading.appVersion) +
                           L" is not a version: write one to four numbers from 0 to 65535 separated by dots, such "
                           L"as 2.1 or 2.1.0.5. The launcher ignores it and never upgrades an installed application."});
        return out;
    }
    out.push_back({Severity::Info, line,
                   L"AppVersion " + Quoted(reading.appVersion) + L" (" + VersionText(drive) +
                       L"): an installed application whose file version is lower is upgraded by the installer."});
    if (installer == nullptr) {
        return out;
    }
    if (!installer->read) {
        out.push_back({Severity::Info, line,
                       L"The installer has no version resource to compare with AppVersion (error " +
                           std::to_wstring(installer->error) + L"): make sure that the application it installs has file "
                           L"version " + VersionText(drive) + L" or higher. Where it is older, " + LEFT_OLDER_ONCE +
                           L"."});
    } else if (installer->version < drive) {
        out.push_back({Severity::Warning, line,
                       L"The installer's own version resource says " + VersionText(installer->version) +
                           L", lower than AppVersion " + VersionText(drive) +
                           L": if the application it installs is that old too, it stays older than AppVersion: " +
                           LEFT_OLDER_ONCE + L". Give AppVersion the file version of the application that the "
                           L"installer installs."});
    } else {
        out.push_back({Severity::Info, line,
                       L"The installer's own version resource says " + VersionText(installer->version) +
                           L", not lower than AppVersion."});
    }
    return out;
}
