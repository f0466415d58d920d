#include "app/AppUpgrade.h"

#include "common/RunLine.h"
#include "common/TextRules.h"
#include "common/UniqueHandle.h"
#include "config/InstalledApp.h"
#include "config/LauncherConfig.h"

const wchar_t* const UPGRADE_LEFT_OLDER_VALUE = L"UpgradeLeftOlder";

namespace {

// Where the pair is stored, as the lines name it: the user's own key of the product.
std::wstring PairPlace()
{
    return L"HKCU\\" + std::wstring(APP_REGISTRY_KEY) + L" " + UPGRADE_LEFT_OLDER_VALUE;
}

std::wstring RememberedPair()
{
    wchar_t stored[64] = {};
    DWORD type = REG_NONE;
    ReadRegistryString(HKEY_CURRENT_USER, APP_REGISTRY_KEY, UPGRADE_LEFT_OLDER_VALUE, L"", stored,
                       sizeof(stored) - sizeof(wchar_t), &type);
    return type == REG_SZ ? std::wstring(stored) : std::wstring();
}

DWORD RememberPair(const std::wstring& pair)
{
    HKEY created = nullptr;
    const LONG opened = RegCreateKeyExW(HKEY_CURRENT_USER, APP_REGISTRY_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                        &created, nullptr);
    if (opened != ERROR_SUCCESS) {
        return static_cast<DWORD>(opened);
    }
    const UniqueRegKey key(created);
    return static_cast<DWORD>(RegSetValueExW(key.get(), UPGRADE_LEFT_OLDER_VALUE, 0, REG_SZ,
                                             reinterpret_cast<const BYTE*>(pair.c_str()),
                                             static_cast<DWORD>((pair.size() + 1) * sizeof(wchar_t))));
}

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

std::wstring UpgradePairText(PackedVersion installed, PackedVersion drive)
{
    return VersionText(installed) + L" " + VersionText(drive);
}

bool IsUpgradeToRemember(const InstallerRun& run, UpgradeDecision after)
{
    return run.started && run.report.wholeTreeWatched && run.report.exitCodeKnown && run.report.exitCode == 0 &&
           after == UpgradeDecision::Lower;
}

std::wstring UpgradeNotRepeatedLine(PackedVersion installed, PackedVersion drive)
{
    return L"start.exe: the drive's installer ran before with exit code 0 and left version " + VersionText(installed) +
           L", older than the drive's AppVersion " + VersionText(drive) + L" (" + PairPlace() +
           L"): it is not run again, the installed application is started\n";
}

std::wstring UpgradeRememberedLine(PackedVersion installed, PackedVersion drive, DWORD error)
{
    const std::wstring facts = L"start.exe: the installer ended with exit code 0 and left version " +
                               VersionText(installed) + L", older than the drive's AppVersion " + VersionText(drive);
    if (error != ERROR_SUCCESS) {
        return facts + L": it cannot be remembered in " + PairPlace() + L", error " + DecimalText(error) +
               L": it runs again at the next start\n";
    }
    return facts + L": it is not run again while both stay so (" + PairPlace() + L")\n";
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
    if (decision != UpgradeDecision::Lower) {
        return false;
    }
    PackedVersion drive = 0;
    ParseAppVersion(appVersion, &drive);
    if (RememberedPair() != UpgradePairText(installed.version, drive)) {
        return true;
    }
    WriteRunLine(UpgradeNotRepeatedLine(installed.version, drive));
    NoteRunOutcome(L"the upgrade is not tried again");
    return false;
}

bool TellUpgradeOutcome(InstalledApp& app, const InstallerRun& run)
{
    const bool stored = app.IsInstalled();
    const FileVersionRead installed = stored ? ReadFileVersion(app.GetAppPath()) : FileVersionRead();
    const std::wstring appVersion = LauncherConfig().GetAppVersion();
    WriteRunLine(UpgradeOutcomeLine(stored, appVersion, installed));
    const UpgradeDecision after = stored ? DecideUpgrade(appVersion, installed) : UpgradeDecision::NotAsked;
    if (IsUpgradeToRemember(run, after)) {
        PackedVersion drive = 0;
        ParseAppVersion(appVersion, &drive);
        WriteRunLine(UpgradeRememberedLine(installed.version, drive,
                                           RememberPair(UpgradePairText(installed.version, drive))));
    }
    return after == UpgradeDecision::Lower;
}
