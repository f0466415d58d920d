#pragma once

#include "config/FileVersion.h"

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

// The support line once the installer has run for an upgrade: what is stored now, and its version.
std::wstring UpgradeOutcomeLine(bool stored, const std::wstring& appVersionText, const FileVersionRead& installed);

// Whether the installed application at the path is older than the drive's AppVersion, so that the
// drive's installer runs over it; reads the configuration and the program's version resource,
// and writes the decision's line.
bool IsUpgradeDue(const std::wstring& appPath);

// After the installer has run for an upgrade: looks up the stored application afresh (the
// application object then keeps what it found) and writes how the upgrade ended.
void TellUpgradeOutcome(InstalledApp& app);
