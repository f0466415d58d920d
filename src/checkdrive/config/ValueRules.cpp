#include "checkdrive/config/ValueRules.h"

#include "checkdrive/config/KnownKeys.h"
#include "checkdrive/config/StructureRules.h"
#include "common/TextRules.h"
#include "config/ConfigKeys.h"

#include <algorithm>

namespace {

bool IsAsciiLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

unsigned DeviceLine(const std::vector<IniLine>& lines, const wchar_t* key)
{
    return LineOfKey(lines, DEVICE_SECTION, key);
}

// "(3 languages): nl fr de"
std::wstring CodeList(const std::vector<std::wstring>& codes)
{
    std::wstring list = L"(" + std::to_wstring(codes.size()) + (codes.size() == 1 ? L" language):" : L" languages):");
    for (const std::wstring& code : codes) {
        list += L" " + code;
    }
    return list;
}

void CheckForce(const ConfigReading& r, unsigned line, std::vector<Finding>& out)
{
    if (r.force.empty()) {
        out.push_back({Severity::Info, 0, L"Force is not set: the launcher checks for the camera (default 1)."});
    } else if (!IsWholeNumber(r.force)) {
        out.push_back({Severity::Error, line,
                       L"Force " + Quoted(r.force) + L" is not a number: the launcher " +
                           (r.checkForced ? L"checks for the camera" : L"skips the camera check") +
                           L". Write 1 (check) or 0 (no check)."});
    } else if (r.checkForced) {
        out.push_back({Severity::Info, line, L"Force " + Quoted(r.force) + L": the launcher checks for the camera."});
    } else {
        out.push_back({Severity::Info, line, L"Force " + Quoted(r.force) +
                                                 L": the launcher skips the camera check and installs "
                                                 L"even without the camera."});
    }
}

void CheckLog(const ConfigReading& r, unsigned line, std::vector<Finding>& out)
{
    const wchar_t* const KEPT = L"the launcher keeps a log of each run in the user's own folder";
    if (r.log.empty()) {
        out.push_back({Severity::Info, 0, L"Log is not set: " + std::wstring(KEPT) + L" (default 1)."});
    } else if (!r.logOn) {
        out.push_back({Severity::Info, line, L"Log " + Quoted(r.log) + L": the launcher keeps no log of its runs."});
    } else if (r.log == L"1") {
        out.push_back({Severity::Info, line, L"Log " + Quoted(r.log) + L": " + KEPT + L"."});
    } else {
        out.push_back({Severity::Warning, line,
                       L"Log " + Quoted(r.log) + L" is neither 0 nor 1: " + KEPT +
                           L". Write 0 to turn it off, 1 to keep it."});
    }
}

void CheckIdentifier(const wchar_t* key, const std::wstring& text, const std::wstring& used, unsigned line,
                     std::vector<Finding>& out)
{
    if (text.empty()) {
        out.push_back({Severity::Info, 0, std::wstring(key) + L" is not set: the launcher looks for " + used +
                                              L" (default)."});
    } else if (!IsFourHexDigits(text)) {
        out.push_back({Severity::Error, line,
                       std::wstring(key) + L" " + Quoted(text) +
                           L" is not four hexadecimal digits: the launcher never finds the camera."});
    } else {
        out.push_back({Severity::Info, line, std::wstring(key) + L" " + text + L"."});
    }
}

void CheckInstaller(const ConfigReading& r, unsigned line, InstallerFile installer, std::vector<Finding>& out)
{
    const std::wstring name = Quoted(r.cmdName);
    const wchar_t* const INSIDE = L" It must be a path inside the drive folder, such as setup.exe or "
                                  L"Driver\\setup.exe.";
    switch (PlaceOfCmdName(r.cmdName)) {
    case CmdNamePlace::Empty:
        out.push_back({Severity::Error, line, L"CmdName is empty or not set: the launcher starts no installer."});
        return;
    case CmdNamePlace::NetworkPath:
        out.push_back({Severity::Error, line, L"CmdName " + name + L" is a network path." + INSIDE});
        return;
    case CmdNamePlace::DriveLetter:
        out.push_back({Severity::Error, line, L"CmdName " + name + L" names a drive." + INSIDE});
        return;
    case CmdNamePlace::Rooted:
        out.push_back({Severity::Error, line, L"CmdName " + name + L" starts at the root of a drive." + INSIDE});
        return;
    case CmdNamePlace::Escapes:
        out.push_back({Severity::Error, line, L"CmdName " + name + L" leads out of the drive folder." + INSIDE});
        return;
    case CmdNamePlace::Inside:
        break;
    }
    switch (installer) {
    case InstallerFile::Missing:
        out.push_back({Severity::Error, line, L"CmdName " + name + L": no such file on the drive."});
        break;
    case InstallerFile::Folder:
        out.push_back({Severity::Error, line,
                       L"CmdName " + name + L" is a folder, not a file: the launcher starts no installer."});
        break;
    case InstallerFile::Device:
        out.push_back({Severity::Error, line,
                       L"CmdName " + name + L" is not a file but a pipe or a device: the launcher starts no installer."});
        break;
    case InstallerFile::File:
        out.push_back({Severity::Info, line, L"CmdName " + name + L": the installer is on the drive."});
        break;
    case InstallerFile::NotLooked:
        out.push_back({Severity::Info, line, L"CmdName " + name + L"."});
        break;
    }
}

// How the findings about a section of texts by language put it.
struct TextsWording {
    const wchar_t* section;
    const wchar_t* ownTexts;        // "... of their own (2 languages): nl fr."
    const wchar_t* noDefault;       // every language has a text of its own
    Severity missingDefault;        // languages without a text of their own nor Default
    const wchar_t* missingDefaultText;
    const wchar_t* fallingBack;     // "... (2 languages): nl fr."
};

const TextsWording DEVICE_ERROR_WORDING = {
    ERROR_SECTION,
    L"error texts of their own ",
    L"Default is not set; every language has its own error text.",
    Severity::Error,
    L"Default error text is empty or not set: these languages get an empty error box ",
    L"falling back to the Default error text ",
};

const TextsWording INSTALL_ERROR_WORDING = {
    INSTALL_ERROR_SECTION,
    L"texts for a failed installation of their own ",
    L"Default is not set in [InstallError]; every language has its own text for a failed installation.",
    // A language without a text gets no box, as on a drive without the section: a gap, not a fault.
    Severity::Warning,
    L"Default text for a failed installation is empty or not set: when the installation fails, these "
    L"languages get no box ",
    L"falling back to the Default text for a failed installation ",
};

void CheckLanguageTexts(const LanguageTexts& texts, const TextsWording& wording, const std::vector<IniLine>& lines,
                        std::vector<Finding>& out)
{
    const std::vector<std::wstring>& codes = LauncherLanguageCodes();
    std::vector<std::wstring> own;
    std::vector<std::wstring> fallback;
    for (std::size_t i = 0; i < codes.size() && i < texts.ownTexts.size(); ++i) {
        (texts.ownTexts[i].empty() ? fallback : own).push_back(codes[i]);
    }
    if (!own.empty()) {
        out.push_back({Severity::Info, 0, wording.ownTexts + CodeList(own) + L"."});
    }
    if (fallback.empty()) {
        if (texts.defaultText.empty()) {
            out.push_back({Severity::Info, 0, wording.noDefault});
        }
        return;
    }
    if (texts.defaultText.empty()) {
        out.push_back({wording.missingDefault, LineOfKey(lines, wording.section, DEFAULT_TEXT_KEY),
                       wording.missingDefaultText + CodeList(fallback) + L"."});
    } else {
        out.push_back({Severity::Info, 0, wording.fallingBack + CodeList(fallback) + L"."});
    }
}

bool HasNoText(const LanguageTexts& texts)
{
    return std::all_of(texts.boxTexts.begin(), texts.boxTexts.end(), [](const std::wstring& t) { return t.empty(); });
}

void CheckInstallErrorTexts(const ConfigReading& r, const std::vector<IniLine>& lines, std::vector<Finding>& out)
{
    if (HasNoText(r.installError)) {
        out.push_back({Severity::Info, 0,
                       L"no [InstallError] texts: when an installation fails, the launcher shows nothing, and the "
                       L"user cannot tell it from a slow start. The section would add a message box with a text in "
                       L"the user's language, as [DeviceError] gives one when the camera is missing."});
        return;
    }
    CheckLanguageTexts(r.installError, INSTALL_ERROR_WORDING, lines, out);
}

} // namespace

bool IsFourHexDigits(const std::wstring& text)
{
    return text.size() == 4 && std::all_of(text.begin(), text.end(), [](wchar_t c) {
               return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f');
           });
}

bool IsWholeNumber(const std::wstring& text)
{
    const std::size_t start = (!text.empty() && (text[0] == L'-' || text[0] == L'+')) ? 1 : 0;
    return text.size() > start &&
           std::all_of(text.begin() + start, text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

CmdNamePlace PlaceOfCmdName(const std::wstring& cmdName)
{
    if (cmdName.empty()) {
        return CmdNamePlace::Empty;
    }
    if (cmdName.size() >= 2 && IsPathSeparator(cmdName[0]) && IsPathSeparator(cmdName[1])) {
        return CmdNamePlace::NetworkPath;
    }
    if (cmdName.size() >= 2 && IsAsciiLetter(cmdName[0]) && cmdName[1] == L':') {
        return CmdNamePlace::DriveLetter;
    }
    if (IsPathSeparator(cmdName[0])) {
        return CmdNamePlace::Rooted;
    }
    int depth = 0;
    std::size_t begin = 0;
    while (begin <= cmdName.size()) {
        std::size_t end = begin;
        while (end < cmdName.size() && !IsPathSeparator(cmdName[end])) {
            ++end;
        }
        const std::wstring part = cmdName.substr(begin, end - begin);
        if (part == L"..") {
            if (--depth < 0) {
                return CmdNamePlace::Escapes;
            }
        } else if (!part.empty() && part != L".") {
            ++depth;
        }
        begin = end + 1;
    }
    return CmdNamePlace::Inside;
}

std::vector<Finding> ValueFindings(const ConfigReading& r, const std::vector<IniLine>& lines, InstallerFile installer)
{
    std::vector<Finding> out;
    CheckForce(r, DeviceLine(lines, FORCE_KEY), out);
    CheckIdentifier(VID_KEY, r.vidText, r.vid, DeviceLine(lines, VID_KEY), out);
    CheckIdentifier(PID_KEY, r.pidText, r.pid, DeviceLine(lines, PID_KEY), out);
    if (r.appName.empty()) {
        out.push_back({Severity::Warning, DeviceLine(lines, APP_NAME_KEY),
                       L"AppName is empty or not set: the error box has no caption."});
    } else {
        out.push_back({Severity::Info, DeviceLine(lines, APP_NAME_KEY),
                       L"AppName " + Quoted(r.appName) + L": the error box's caption."});
    }
    CheckInstaller(r, DeviceLine(lines, CMD_NAME_KEY), installer, out);
    if (r.cmdParam.empty()) {
        out.push_back({Severity::Warning, DeviceLine(lines, CMD_PARAM_KEY),
                       L"CmdParam is empty or not set: the installer runs hidden behind the always-on-top "
                       L"splash, so it must run silently; give it its silent-mode parameters (such as /S)."});
    } else if (SilencesElevationPrompt(r.cmdName, r.cmdParam)) {
        out.push_back({Severity::Warning, DeviceLine(lines, CMD_PARAM_KEY),
                       L"CmdParam " + Quoted(r.cmdParam) +
                           L" runs the Windows Installer package without any user interface, which also "
                           L"suppresses Windows' prompt for administrator rights: a package that installs for "
                           L"all users then fails for a user without them. Use /passive (a progress bar only) "
                           L"unless the package installs for the current user alone."});
    } else {
        out.push_back({Severity::Info, DeviceLine(lines, CMD_PARAM_KEY), L"CmdParam " + Quoted(r.cmdParam) + L"."});
    }
    CheckLog(r, DeviceLine(lines, LOG_KEY), out);
    CheckLanguageTexts(r.deviceError, DEVICE_ERROR_WORDING, lines, out);
    CheckInstallErrorTexts(r, lines, out);
    return out;
}

bool SilencesElevationPrompt(const std::wstring& cmdName, const std::wstring& cmdParam)
{
    const std::wstring name = LoweredAscii(cmdName);
    if (name.size() < 4 || name.compare(name.size() - 4, 4, L".msi") != 0) {
        return false;
    }
    const std::wstring parameters = LoweredAscii(cmdParam);
    std::size_t begin = 0;
    while (begin < parameters.size()) {
        std::size_t end = parameters.find(L' ', begin);
        if (end == std::wstring::npos) {
            end = parameters.size();
        }
        std::wstring word = parameters.substr(begin, end - begin);
        if (!word.empty() && (word[0] == L'/' || word[0] == L'-')) {
            word.erase(0, 1);
            // msiexec's /q alone is /qn; /qn+ and /qn- add only a last box.
            if (word == L"q" || word == L"quiet" || word.compare(0, 2, L"qn") == 0) {
                return true;
            }
        }
        begin = end + 1;
    }
    return false;
}

std::wstring DescribeSettings(const ConfigReading& r)
{
    return std::wstring(r.checkForced ? L"camera check forced" : L"no camera check") + L", VID " + r.vid +
           L", PID " + r.pid + L", " + (r.cmdName.empty() ? L"no installer" : L"installer " + r.cmdName) + L", " +
           (HasNoText(r.deviceError) ? L"empty error texts" : L"error texts set");
}

std::vector<std::wstring> BoxLines(const ConfigReading& r)
{
    const std::vector<std::wstring>& codes = LauncherLanguageCodes();
    std::vector<std::wstring> lines;
    const std::wstring caption = L"caption \"" + r.appName + L"\", text \"";
    for (std::size_t i = 0; i < codes.size() && i < r.deviceError.boxTexts.size(); ++i) {
        lines.push_back(L"box " + codes[i] + L": " + caption + r.deviceError.boxTexts[i] + L"\"");
    }
    // A drive without [InstallError] shows no box when the installation fails; its finding says so.
    if (HasNoText(r.installError)) {
        return lines;
    }
    for (std::size_t i = 0; i < codes.size() && i < r.installError.boxTexts.size(); ++i) {
        const std::wstring& text = r.installError.boxTexts[i];
        lines.push_back(L"installation box " + codes[i] + L": " + (text.empty() ? L"none" : caption + text + L"\""));
    }
    return lines;
}
