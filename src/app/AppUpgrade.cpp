#include "app/AppUpgrade.h"

#include "common/RunLine.h"
#include "common/TextRules.h"
#include "config/InstalledApp.h"
#include "config/LauncherConfig.h"

namespace {

std::wstring DriveVersion(const std::wstring& appVersionText)
{
    PackedVersion version = 0;
    return ParseAppVersion(appVersionText, &version) ? VersionText(version) : appVersionText;
}

std::wstring UnreadableVersion(const FileVersionRead& installed)
{
    return L"the installed application's version cannot be read (error " + DecimalText(installed.error) + L")";
}

} // namespace

UpgradeDecision DecideUpgrade(const std::wstring& appVersionText, const FileVersionRead& installed)
{
    if (appVersionText.empty()) {
        return UpgradeDecision::NotAsked;
    }
    PackedVersion drive = 0;
    if (!ParseAppVersion(appVersionText, &drive)) {
        return UpgradeDecision::KeyMalformed;
    }
    if (!installed.read) {
        return UpgradeDecision::VersionUnknown;
    }
    if (installed.version < drive) {
        return UpgradeDecision::Lower;
    }
    return installed.version == drive ? UpgradeDecision::Equal : UpgradeDecision::Higher;
}

std::wstring UpgradeDecisionLine(UpgradeDecision decision, const std::wstring& appVersionText,
                                 const FileVersionRead& installed)
{
    const std::wstring prefix = L"start.exe: ";
    const std::wstring versions = L"the installed application is version " + VersionText(installed.version) +
                                  L", the drive's AppVersion is " + DriveVersion(appVersionText);
    switch (decision) {
    case UpgradeDecision::NotAsked:
        break;
    case UpgradeDecision::KeyMalformed:
        return prefix + L"AppVersion \"" + appVersionText + L"\" is not a version: the installed application is started\n";
    case UpgradeDecision::VersionUnknown:
        return prefix + UnreadableVersion(installed) + L", the drive's AppVersion is " +
               DriveVersion(appVersionText) + L": it is started\n";
    case UpgradeDecision::Lower:
        return prefix + versions + L": the drive's installer upgrades it\n";
    case UpgradeDecision::Equal:
        return prefix + versions + L": it is started\n";
    case UpgradeDecision::Higher:
        return prefix + versions + L": it is started, not downgraded\n";
    }
    return std::wstring();
}

std::wstring UpgradeOutcomeLine(bool stored, const std::wstring& appVersionText, const FileVersionRead& installed)
{
    const std::wstring prefix = L"start.exe: ";
    if (!stored) {
        return prefix + L"the upgrade did not happen, and no application is stored any more\n";
    }
    if (!installed.read) {
        return prefix + L"after the installer, " + UnreadableVersion(installed) + L": it is started\n";
    }
    if (DecideUpgrade(appVersionText, installed) == UpgradeDecision::Lower) {
        return prefix + L"the upgrade did not happen: the installed application is still version " +
               VersionText(installed.version) + L", the drive's AppVersion is " + DriveVersion(appVersionText) +
               L": it is started as it is\n";
    }
    return prefix + L"upgraded: the installed application is now version " + VersionText(installed.version) + L"\n";
}

bool IsUpgradeDue(const std::wstring& appPath)
{
    const std::wstring appVersion = LauncherConfig().GetAppVersion();
    if (appVersion.empty()) {
        return false;
    }
    // A key that is no version leaves the version resource unread.
    PackedVersion unused = 0;
    const FileVersionRead installed = ParseAppVersion(appVersion, &unused) ? ReadFileVersion(appPath) : FileVersionRead();
    const UpgradeDecision decision = DecideUpgrade(appVersion, installed);
    WriteRunLine(UpgradeDecisionLine(decision, appVersion, installed));
    return decision == UpgradeDecision::Lower;
}

void TellUpgradeOutcome(InstalledApp& app)
{
    const bool stored = app.IsInstalled();
    const FileVersionRead installed = stored ? ReadFileVersion(app.GetAppPath()) : FileVersionRead();
    WriteRunLine(UpgradeOutcomeLine(stored, LauncherConfig().GetAppVersion(), installed));
}
