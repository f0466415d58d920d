#pragma once

#include <string>
#include <vector>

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
    std::wstring defaultText;
    // For each of the launcher's language codes, in its order: the language's own text.
    std::vector<std::wstring> ownTexts;
    // For each code: the text the error box shows (own or Default).
    std::vector<std::wstring> boxTexts;
};
