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

std::wstring RememberedValue()
{
    wchar_t stored[64] = {};
    DWORD type = REG_NONE;
    ReadRegistryString(HKEY_CURRENT_USER, APP_REGISTRY_KEY, UPGRADE_LEFT_OLDER_VALUE, L"", stored,
                       sizeof(stored) - sizeof(wchar_t), &type);
    return type == REG_SZ ? std::wstring(stored) : std::wstring();
}

DWORD Remember(const std::wstring& value)
{
    HKEY created = nullptr;
    const LONG opened = RegCreateKeyExW(HKEY_CURRENT_USER, APP_REGISTRY_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                        &created, nullptr);
    if (opened != ERROR_SUCCESS) {
        return static_cast<DWORD>(opened);
    }
    const UniqueRegKey key(created);
    return static_cast<DWORD>(RegSetValueExW(key.get(), UPGRADE_LEFT_OLDER_VALUE, 0, REG_SZ,
                                             reinterpret_cast<const BYTE*>(value.c_str()),
                                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))));
}

// What the launcher does with an upgrade that it remembers.
const wchar_t* const NOT_TRIED_AGAIN =
    L": it is not tried again until the drive's AppVersion or the installed version changes";

std::wstring DriveVersion(const std::wstring& appVersionText)
{
    PackedVersion version = 0;
    return ParseAppVersion(appVersionText, &version) ? VersionText(version) : appVersionText;
}

// "2026-12-18": the day as the value keeps it.
std::wstring DayText(const SYSTEMTIME& day)
{
    wchar_t text[] = L"0000-00-00";
    const struct {
        unsigned value;
        int last;
    } parts[] = {{day.wYear, 3}, {day.wMonth, 6}, {day.wDay, 9}};
    for (const auto& part : parts) {
        unsigned value = part.value;
        for (int at = part.last; at >= 0 && text[at] != L'-'; --at, value /= 10) {
            text[at] = static_cast<wchar_t>(L'0' + value % 10);
        }
    }
    return text;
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

std::wstring UpgradeOutcomeLine(bool stored, const std::wstring& appVersionText, const FileVersionRead& installed,
                                PackedVersion before)
{
    const std::wstring prefix = L"start.exe: ";
    if (!stored) {
        return prefix + L"the upgrade did not happen, and no application is stored any more\n";
    }
    if (!installed.read) {
        return prefix + L"after the installer, " + UnreadableVersion(installed) + L": it is started\n";
    }
    if (DecideUpgrade(appVersionText, installed) == UpgradeDecision::Lower) {
        std::wstring line = prefix + L"the upgrade did not happen: ";
        if (installed.version == before) {
            line += L"the installed application is still version ";
            line += VersionText(before);
        } else {
            line += L"the installer left version ";
            line += VersionText(installed.version);
            line += L" where version ";
            line += VersionText(before);
            line += L" was";
        }
        line += L", the drive's AppVersion is ";
        line += DriveVersion(appVersionText);
        return line + L": it is started as it is\n";
    }
    return prefix + L"upgraded: the installed application is now version " + VersionText(installed.version) + L"\n";
}

std::wstring UpgradePairText(PackedVersion installed, PackedVersion drive)
{
    return VersionText(installed) + L" " + VersionText(drive);
}

std::wstring RememberedUpgradeText(PackedVersion installed, PackedVersion drive, const SYSTEMTIME& day)
{
    return UpgradePairText(installed, drive) + L" " + DayText(day);
}

bool RemembersUpgrade(const std::wstring& stored, PackedVersion installed, PackedVersion drive, std::wstring* day)
{
    std::wstring pair = UpgradePairText(installed, drive);
    day->clear();
    if (stored == pair) {
        return true;
    }
    pair += L' ';
    const std::size_t at = pair.size();
    if (stored.size() != at + 10 || stored.compare(0, at, pair) != 0) {
        return false;
    }
    for (std::size_t i = 0; i < 10; ++i) {
        const wchar_t c = stored[at + i];
        if (i == 4 || i == 7 ? c != L'-' : (c < L'0' || c > L'9')) {
            return false;
        }
    }
    day->assign(stored, at, 10);
    return true;
}

bool IsUpgradeToRemember(const InstallerRun& run, UpgradeDecision after)
{
    return run.started && run.report.wholeTreeWatched && run.report.exitCodeKnown && run.report.exitCode == 0 &&
           after == UpgradeDecision::Lower;
}

std::wstring UpgradeNotRepeatedLine(PackedVersion installed, PackedVersion drive, const std::wstring& day)
{
    std::wstring line = L"start.exe: the upgrade to " + VersionText(drive);
    line += L" left version ";
    line += VersionText(installed);
    line += day.empty() ? L" at an earlier start" : L" on ";
    line += day;
    line += L" (";
    line += PairPlace();
    line += L")";
    line += NOT_TRIED_AGAIN;
    return line + L": the installed application is started\n";
}

std::wstring UpgradeRememberedLine(PackedVersion installed, PackedVersion drive, DWORD error)
{
    const std::wstring facts = L"start.exe: the installer ended with exit code 0 and left version " +
                               VersionText(installed) + L", older than the drive's AppVersion " + VersionText(drive);
    if (error != ERROR_SUCCESS) {
        return facts + L": it cannot be remembered in " + PairPlace() + L", error " + DecimalText(error) +
               L": it is tried again at the next start\n";
    }
    return facts + NOT_TRIED_AGAIN + L" (" + PairPlace() + L")\n";
}

bool IsUpgradeDue(const std::wstring& appPath, PackedVersion* installedVersion)
{
    const std::wstring appVersion = LauncherConfig().GetAppVersion();
    if (appVersion.empty()) {
        return false;
    }
    // A key that is no version leaves the version resource unread.
    PackedVersion drive = 0;
    const FileVersionRead installed = ParseAppVersion(appVersion, &drive) ? ReadFileVersion(appPath) : FileVersionRead();
    if (installedVersion != nullptr) {
        *installedVersion = installed.version;
    }
    const UpgradeDecision decision = DecideUpgrade(appVersion, installed);
    std::wstring day;
    // An upgrade remembered is told in one line, which takes the place of the decision's.
    if (decision == UpgradeDecision::Lower && RemembersUpgrade(RememberedValue(), installed.version, drive, &day)) {
        WriteRunLine(UpgradeNotRepeatedLine(installed.version, drive, day));
        NoteRunOutcome(L"the upgrade is not tried again");
        return false;
    }
    WriteRunLine(UpgradeDecisionLine(decision, appVersion, installed));
    return decision == UpgradeDecision::Lower;
}

bool TellUpgradeOutcome(InstalledApp& app, const InstallerRun& run, PackedVersion before)
{
    const bool stored = app.IsInstalled();
    const FileVersionRead installed = stored ? ReadFileVersion(app.GetAppPath()) : FileVersionRead();
    const std::wstring appVersion = LauncherConfig().GetAppVersion();
    WriteRunLine(UpgradeOutcomeLine(stored, appVersion, installed, before));
    const UpgradeDecision after = stored ? DecideUpgrade(appVersion, installed) : UpgradeDecision::NotAsked;
    if (IsUpgradeToRemember(run, after)) {
        PackedVersion drive = 0;
        ParseAppVersion(appVersion, &drive);
        SYSTEMTIME today = {};
        GetLocalTime(&today);
        WriteRunLine(UpgradeRememberedLine(installed.version, drive,
                                           Remember(RememberedUpgradeText(installed.version, drive, today))));
    }
    return after == UpgradeDecision::Lower;
}
