#pragma once

#include "launch/InstallerRun.h"

#include <string>

// Lines of the run control for support.

// A box shown to the user: the section its text came from, the language code it was looked up
// for, its caption and text (line breaks shown as "\n").
std::wstring BoxLine(const wchar_t* section, const std::wstring& languageCode, const std::wstring& caption,
                     const std::wstring& text);

// What the installer's run came to, in a few words for the run's last line. upgrade: it ran over
// an installed application; stored: an application is stored after it; stillOlder: for an
// upgrade, the stored application is still older than AppVersion.
std::wstring InstallerOutcome(const InstallerRun& run, bool upgrade, bool stored, bool stillOlder);
