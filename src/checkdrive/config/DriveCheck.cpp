#include "checkdrive/config/DriveCheck.h"

#include "checkdrive/autorun/AutorunCheck.h"
#include "checkdrive/config/DriveConfiguration.h"
#include "checkdrive/config/InstallerKind.h"
#include "checkdrive/config/KnownKeys.h"
#include "checkdrive/config/PackageReading.h"
#include "checkdrive/config/StructureRules.h"
#include "checkdrive/config/ValueRules.h"
#include "checkdrive/config/VersionRules.h"
#include "checkdrive/program/ProgramFile.h"
#include "checkdrive/signature/SignatureCheck.h"
#include "checkdrive/text/DriveFile.h"
#include "checkdrive/text/IniScan.h"
#include "checkdrive/text/TextEncoding.h"
#include "config/ConfigKeys.h"
#include "config/ConfigValues.h"
#include "config/LauncherConfig.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace {

// The full path of the folder, ending in a backslash; the INI reader needs a full path,
// or it looks in the Windows folder.
std::wstring FullFolderPath(const std::wstring& folder)
{
    const DWORD needed = GetFullPathNameW(folder.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return std::wstring();
    }
    std::vector<wchar_t> buffer(needed + 1, L'\0');
    const DWORD length = GetFullPathNameW(folder.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0 || length >= buffer.size()) {
        return std::wstring();
    }
    std::wstring path(buffer.data(), length);
    if (path.back() != L'\\') {
        path += L'\\';
    }
    return path;
}

// The texts of a section by language, as the launcher finds them for each language code.
LanguageTexts ReadLanguageTexts(const LauncherConfig& config, const wchar_t* section,
                                std::wstring (LauncherConfig::*boxText)(const std::wstring&) const)
{
    LanguageTexts texts;
    texts.defaultText = config.ReadString(section, DEFAULT_TEXT_KEY);
    for (const std::wstring& code : LauncherLanguageCodes()) {
        texts.ownTexts.push_back(config.ReadString(section, code.c_str()));
        // The launcher asks with the upper-case code of the language table.
        std::wstring upper = code;
        CharUpperW(&upper[0]);
        texts.boxTexts.push_back((config.*boxText)(upper));
    }
    return texts;
}

ConfigReading ReadConfiguration(const LauncherConfig& config)
{
    ConfigReading reading;
    reading.force = config.ReadString(DEVICE_SECTION, FORCE_KEY);
    reading.checkForced = config.IsCheckForced();
    reading.vidText = config.ReadString(DEVICE_SECTION, VID_KEY);
    reading.pidText = config.ReadString(DEVICE_SECTION, PID_KEY);
    reading.vid = config.GetVid();
    reading.pid = config.GetPid();
    reading.appName = config.GetAppName();
    reading.cmdName = config.GetCmdName();
    reading.cmdParam = config.GetCmdParam();
    reading.log = config.ReadString(DEVICE_SECTION, LOG_KEY);
    reading.logOn = config.IsLogOn();
    reading.appVersion = config.GetAppVersion();
    reading.deviceError = ReadLanguageTexts(config, ERROR_SECTION, &LauncherConfig::GetDeviceErrorText);
    reading.installError = ReadLanguageTexts(config, INSTALL_ERROR_SECTION, &LauncherConfig::GetInstallErrorText);
    return reading;
}

InstallerFile LookForInstaller(const std::wstring& folder, const std::wstring& cmdName)
{
    if (PlaceOfCmdName(cmdName) != CmdNamePlace::Inside) {
        return InstallerFile::NotLooked;
    }
    switch (KindOfPath(folder + cmdName)) {
    case PathKind::Nothing:
        return InstallerFile::Missing;
    case PathKind::Folder:
        return InstallerFile::Folder;
    case PathKind::Device:
        return InstallerFile::Device;
    case PathKind::File:
        break;
    }
    return InstallerFile::File;
}

// Whether the file is within the size of a camera's installer or launcher: one larger is read no
// further, and said so.
bool IsWithinProgramBound(const std::wstring& path, const std::wstring& name, std::vector<Finding>& findings)
{
    const ProgramFile program(path);
    if (program.GetError() != ERROR_FILE_TOO_LARGE) {
        return true;
    }
    findings.push_back({Severity::Error, 0,
                        name + L" is larger than " + std::to_wstring(PROGRAM_SIZE_BOUND >> 20) +
                            L" MiB, more than a camera's installer or launcher can be: its version, kind and "
                            L"signature are not read."});
    return false;
}

void CheckLauncher(const std::wstring& folder, std::vector<Finding>& findings)
{
    switch (KindOfPath(folder + L"start.exe")) {
    case PathKind::Nothing:
        findings.push_back({Severity::Error, 0, L"start.exe is missing from the drive."});
        break;
    case PathKind::Folder:
        findings.push_back({Severity::Error, 0, L"start.exe is a folder, not the launcher."});
        break;
    case PathKind::Device:
        findings.push_back({Severity::Error, 0, L"start.exe is not a file but a pipe or a device, not the launcher."});
        break;
    case PathKind::File:
        IsWithinProgramBound(folder + L"start.exe", L"start.exe", findings);
        break;
    }
}

// A file the launcher cannot use: it then runs on what it reads from nothing.
void ReportUnusable(const std::wstring& what, const LauncherConfig& nothing, DriveReport& report)
{
    const ConfigReading reading = ReadConfiguration(nothing);
    report.findings.push_back({Severity::Error, 0, L"TolvaDevice.Inf " + what +
                                                       L". The launcher then runs on its defaults: " +
                                                       DescribeSettings(reading) + L"."});
    report.boxes = BoxLines(reading);
}

} // namespace

DriveReport CheckDrive(const std::wstring& folderArgument)
{
    DriveReport report;
    const std::wstring root = FullFolderPath(folderArgument);
    if (root.empty() || KindOfPath(root) != PathKind::Folder) {
        report.findings.push_back({Severity::Error, 0, L"\"" + folderArgument + L"\" is not a folder."});
        return report;
    }
    // The launcher lies in the root, or in the folder where autorun.inf's open= finds it.
    AutorunReport autorun = CheckAutorun(root);
    report.findings = std::move(autorun.findings);
    const std::wstring folder = root + autorun.launcherFolder;
    CheckLauncher(folder, report.findings);
    CheckDotLocal(folder, report.findings);

    const DriveConfiguration configuration(folder);
    const DriveFile& file = configuration.GetFile();
    const LauncherConfig& config = configuration.GetConfig();
    switch (file.GetState()) {
    case DriveFile::State::Missing:
        ReportUnusable(L"is missing", config, report);
        return report;
    case DriveFile::State::Folder:
        ReportUnusable(L"is a folder, not a file", config, report);
        return report;
    case DriveFile::State::Unreadable:
        ReportUnusable(L"cannot be read (" + file.GetProblem() + L")", config, report);
        return report;
    case DriveFile::State::TooLarge:
        report.findings.push_back({Severity::Error, 0,
                                   L"TolvaDevice.Inf is too large: " + std::to_wstring(file.GetSize()) +
                                       L" bytes, where a configuration file has a few thousand (at most " +
                                       std::to_wstring(CONFIG_SIZE_BOUND) +
                                       L" are read): the launcher reads it as missing. Not checked further."});
        return report;
    case DriveFile::State::Read:
        break;
    }
    if (file.GetBytes().empty()) {
        ReportUnusable(L"is empty", config, report);
        return report;
    }

    const EncodingReport encoding = DetectEncoding(file.GetBytes());
    for (Finding& finding : EncodingFindings(encoding, L"TolvaDevice.Inf", L"the launcher")) {
        report.findings.push_back(std::move(finding));
    }
    if (!IsReadableText(encoding.encoding)) {
        return report;
    }
    const std::vector<IniLine> lines = ScanIniLines(DecodeForScan(file.GetBytes(), encoding.encoding));
    for (Finding& finding : StructureFindings(lines)) {
        report.findings.push_back(std::move(finding));
    }
    const ConfigReading reading = ReadConfiguration(config);
    const InstallerFile installer = LookForInstaller(folder, reading.cmdName);
    for (Finding& finding : ValueFindings(reading, lines, installer)) {
        report.findings.push_back(std::move(finding));
    }
    const std::wstring installerPath = folder + reading.cmdName;
    const bool installerRead = installer == InstallerFile::File && IsWithinProgramBound(installerPath, reading.cmdName,
                                                                                         report.findings);
    // The launcher judges the installer's kind by its name and content on every drive, and
    // starts none of another kind: its version is then beside the point.
    std::vector<Finding> kind;
    if (installerRead) {
        kind = CheckInstallerKind(installerPath, reading.cmdName, LineOfKey(lines, DEVICE_SECTION, CMD_NAME_KEY),
                                  IsLauncherSigned(folder));
    }
    const bool startable = installerRead &&
                           std::none_of(kind.begin(), kind.end(),
                                        [](const Finding& finding) { return finding.severity == Severity::Error; });
    for (Finding& finding : kind) {
        report.findings.push_back(std::move(finding));
    }
    // A program's version is read as data, by the checker's own reading of its resources; a
    // Windows Installer package has no version resource, but its Property table says its version.
    const bool package = startable && IsInstallerPackage(reading.cmdName);
    const FileVersionRead installerVersion =
        startable && !package ? ReadProgramVersion(installerPath) : FileVersionRead();
    for (Finding& finding :
         AppVersionFindings(reading, lines, startable && !package ? &installerVersion : nullptr)) {
        report.findings.push_back(std::move(finding));
    }
    if (package) {
        for (Finding& finding : PackageFindings(reading, LineOfKey(lines, DEVICE_SECTION, APP_VERSION_KEY),
                                                ReadPackageContained(installerPath))) {
            report.findings.push_back(std::move(finding));
        }
    }
    CheckSignatures(folder, installerRead ? installerPath : std::wstring(), reading, report.findings);
    report.boxes = BoxLines(reading);
    return report;
}

std::wstring InstallerPathInDrive(const std::wstring& folder)
{
    const std::wstring cmdName = DriveConfiguration(FullFolderPath(folder)).GetConfig().GetCmdName();
    return PlaceOfCmdName(cmdName) == CmdNamePlace::Inside ? cmdName : std::wstring();
}

std::wstring AppNameInDrive(const std::wstring& folder)
{
    return DriveConfiguration(FullFolderPath(folder)).GetConfig().GetAppName();
}

std::wstring VidPidInDrive(const std::wstring& folder)
{
    const DriveConfiguration configuration(FullFolderPath(folder));
    return configuration.GetConfig().GetVid() + L" " + configuration.GetConfig().GetPid();
}

std::wstring DriveFolderPath(const std::wstring& folder)
{
    return FullFolderPath(folder);
}
