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
    case InstallerFile::File:
        out.push_back({Severity::Info, line, L"CmdName " + name + L": the installer is on the drive."});
        break;
    case InstallerFile::NotLooked:
        out.push_back({Severity::Info, line, L"CmdName " + name + L"."});
        break;
    }
}

void CheckErrorTexts(const ConfigReading& r, const std::vector<IniLine>& lines, std::vector<Finding>& out)
{
    const std::vector<std::wstring>& codes = LauncherLanguageCodes();
    std::vector<std::wstring> own;
    std::vector<std::wstring> fallback;
    for (std::size_t i = 0; i < codes.size() && i < r.ownTexts.size(); ++i) {
        (r.ownTexts[i].empty() ? fallback : own).push_back(codes[i]);
    }
    if (!own.empty()) {
        out.push_back({Severity::Info, 0, L"error texts of their own " + CodeList(own) + L"."});
    }
    if (fallback.empty()) {
        if (r.defaultText.empty()) {
            out.push_back({Severity::Info, 0, L"Default is not set; every language has its own error text."});
        }
        return;
    }
    if (r.defaultText.empty()) {
        out.push_back({Severity::Error, LineOfKey(lines, ERROR_SECTION, DEFAULT_TEXT_KEY),
                       L"Default error text is empty or not set: these languages get an empty error box " +
                           CodeList(fallback) + L"."});
    } else {
        out.push_back({Severity::Info, 0, L"falling back to the Default error text " + CodeList(fallback) + L"."});
    }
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
    } else {
        out.push_back({Severity::Info, DeviceLine(lines, CMD_PARAM_KEY), L"CmdParam " + Quoted(r.cmdParam) + L"."});
    }
    CheckErrorTexts(r, lines, out);
    return out;
}

std::wstring DescribeSettings(const ConfigReading& r)
{
    const bool noText = std::all_of(r.boxTexts.begin(), r.boxTexts.end(), [](const std::wstring& t) { return t.empty(); });
    return std::wstring(r.checkForced ? L"camera check forced" : L"no camera check") + L", VID " + r.vid +
           L", PID " + r.pid + L", " + (r.cmdName.empty() ? L"no installer" : L"installer " + r.cmdName) + L", " +
           (noText ? L"empty error texts" : L"error texts set");
}

std::vector<std::wstring> BoxLines(const ConfigReading& r)
{
    const std::vector<std::wstring>& codes = LauncherLanguageCodes();
    std::vector<std::wstring> lines;
    for (std::size_t i = 0; i < codes.size() && i < r.boxTexts.size(); ++i) {
        lines.push_back(L"box " + codes[i] + L": caption \"" + r.appName + L"\", text \"" + r.boxTexts[i] + L"\"");
    }
    return lines;
}
