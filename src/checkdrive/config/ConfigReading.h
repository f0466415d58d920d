#pragma once

#include <string>
#include <vector>

// A section of texts by language ([DeviceError], [InstallError]) as the launcher reads it.
struct LanguageTexts {
    std::wstring defaultText;
    // For each of the launcher's language codes, in its order: the language's own text.
    std::vector<std::wstring> ownTexts;
    // For each code: the text the box shows (own or Default; empty: none).
    std::vector<std::wstring> boxTexts;
};

// The configuration as the launcher reads it: the raw values of the file (empty when
// missing) and what the launcher makes of them.
struct ConfigReading {
    std::wstring force;
    bool checkForced;
    std::wstring vidText;
    std::wstring pidText;
    std::wstring vid;  // as the launcher uses it, default included
    std::wstring pid;
    std::wstring appName;
    std::wstring cmdName;
    std::wstring cmdParam;
    std::wstring log;
    bool logOn;
    std::wstring appVersion;  // as written; optional
    LanguageTexts deviceError;   // the box when the camera is not attached
    LanguageTexts installError;  // the box when the installation failed; optional
};
