#pragma once

#include "config/FileVersion.h"
#include "launch/InstallerRun.h"

#include <string>

class InstalledApp;

// How the installed application's version stands against the drive's AppVersion, the version
// of the application that the drive's installer installs.
enum class UpgradeDecision {
    NotAsked,        // the drive sets no AppVersion: started as it is
    KeyMalformed,    // AppVersion is no version: ignored, started as it is
    VersionUnknown,  // the installed program tells no version: started as it is
    Lower,           // the drive's installer upgrades it
    Equal,
    Higher,          // never downgraded
};

UpgradeDecision DecideUpgrade(const std::wstring& appVersionText, const FileVersionRead& installed);

// The support line of a decision, with both versions; empty when the drive sets no AppVersion.
std::wstring UpgradeDecisionLine(UpgradeDecision decision, const std::wstring& appVersionText,
                                 const FileVersionRead& installed);

// The support line once the installer has run for an upgrade: what is stored now, and its version
// against the one it ran over (before).
std::wstring UpgradeOutcomeLine(bool stored, const std::wstring& appVersionText, const FileVersionRead& installed,
                                PackedVersion before);

// An upgrade that cannot succeed: the drive's installer ran to its end with exit code 0 and left
// the application older than AppVersion. It is remembered for the user, as the pair of the
// version it left and AppVersion with the day, and not tried again while both stay the same:
// otherwise the installer, with its prompt for administrator rights, would run at every start
// for good.
extern const wchar_t* const UPGRADE_LEFT_OLDER_VALUE;

// The pair: the installed version, a blank, the drive's version.
std::wstring UpgradePairText(PackedVersion installed, PackedVersion drive);

// The value as it is stored: the pair, a blank, the day it was remembered ("2026-12-18", the PC's
// own date). Earlier releases of the launcher stored the pair alone; they take this value for
// another pair and try the upgrade once more.
std::wstring RememberedUpgradeText(PackedVersion installed, PackedVersion drive, const SYSTEMTIME& day);

// Whether the stored value remembers this pair, as stored now or by an earlier release (the pair
// alone); *day gets the day, empty where none is stored.
bool RemembersUpgrade(const std::wstring& stored, PackedVersion installed, PackedVersion drive, std::wstring* day);

// Whether the installer's run shows an upgrade that cannot succeed: the installer and every
// process it started were followed to their end, its exit code was 0, and the application it
// left is still older than AppVersion (after: the decision on it).
bool IsUpgradeToRemember(const InstallerRun& run, UpgradeDecision after);

// The support line of an upgrade that is not tried again, in place of the decision's (day: since
// when, empty where not known), and of one that is remembered (error: why it could not be, 0 when
// it was).
std::wstring UpgradeNotRepeatedLine(PackedVersion installed, PackedVersion drive, const std::wstring& day);
std::wstring UpgradeRememberedLine(PackedVersion installed, PackedVersion drive, DWORD error);

// Whether the installed application at the path is older than the drive's AppVersion, so that the
// drive's installer runs over it; reads the configuration and the program's version resource,
// and writes the decision's line. An upgrade remembered as one that cannot succeed is not due.
// *installedVersion, where asked for, gets the installed application's version.
bool IsUpgradeDue(const std::wstring& appPath, PackedVersion* installedVersion = nullptr);

// After the installer has run for an upgrade over the version before: looks up the stored
// application afresh (the application object then keeps what it found), writes how the upgrade
// ended, and remembers an upgrade that cannot succeed. Whether the stored application is still
// older than AppVersion.
bool TellUpgradeOutcome(InstalledApp& app, const InstallerRun& run, PackedVersion before);
