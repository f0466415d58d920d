#include "checkdrive/config/PackageRules.h"

#include "config/AppVersion.h"

#include <algorithm>
#include <cwctype>

namespace {

bool IsUpperHex(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F');
}

bool EndsWithIgnoringCase(const std::wstring& text, const std::wstring& end)
{
    if (text.size() < end.size()) {
        return false;
    }
    for (std::size_t i = 0; i < end.size(); ++i) {
        if (std::towlower(text[text.size() - end.size() + i]) != end[i]) {
            return false;
        }
    }
    return true;
}

void CheckCode(const wchar_t* name, const std::wstring& code, const std::wstring& why, std::vector<Finding>& out)
{
    if (code.empty()) {
        out.push_back({Severity::Error, 0, std::wstring(L"The installer package has no ") + name + L": " + why +
                                               L" Give it a GUID of your own (see docs/installers.md)."});
    } else if (!IsPackageGuid(code)) {
        out.push_back({Severity::Error, 0,
                       std::wstring(L"The installer package's ") + name + L" " + Quoted(code) +
                           L" is not a GUID as Windows Installer takes it: in braces, with upper-case hexadecimal "
                           L"digits, such as {8E0E0152-BB85-4F25-996F-2D16F94557CD}. " + why});
    }
}

// The first three numbers of a package's ProductVersion, packed as a file version's (the
// fourth 0): major and minor up to 255, build up to 65535, as Windows Installer reads them.
bool ParseProductVersion(const std::wstring& text, PackedVersion* version)
{
    PackedVersion parsed = 0;
    if (!ParseAppVersion(text, &parsed) || (parsed >> 56) != 0 || ((parsed >> 32) & 0xFFFF) > 255 ||
        std::count(text.begin(), text.end(), L'.') < 2) {
        return false;
    }
    *version = parsed & ~PackedVersion(0xFFFF);
    return true;
}

} // namespace

bool IsInstallerPackage(const std::wstring& cmdName)
{
    return EndsWithIgnoringCase(cmdName, L".msi");
}

bool IsPackageGuid(const std::wstring& text)
{
    static const wchar_t FORM[] = L"{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    if (text.size() != sizeof(FORM) / sizeof(FORM[0]) - 1) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (FORM[i] == L'X' ? !IsUpperHex(text[i]) : text[i] != FORM[i]) {
            return false;
        }
    }
    return true;
}

std::vector<Finding> PackageFindings(const ConfigReading& reading, unsigned line, const PackageProperties& package)
{
    std::vector<Finding> out;
    if (!package.readerFailure.empty()) {
        out.push_back({Severity::Error, 0,
                       reading.cmdName + L" cannot be read: " + package.readerFailure +
                           L". Its ProductCode, UpgradeCode and ProductVersion are not checked, and Windows "
                           L"Installer is unlikely to install it."});
        return out;
    }
    if (!package.read) {
        out.push_back({Severity::Warning, 0,
                       L"The installer package " + reading.cmdName + L" cannot be read as a Windows Installer "
                           L"package (error " + std::to_wstring(package.error) +
                           L"): its ProductCode, UpgradeCode and ProductVersion are not checked."});
        return out;
    }
    CheckCode(L"ProductCode", package.productCode,
              L"Windows Installer refuses to install the package.", out);
    CheckCode(L"UpgradeCode", package.upgradeCode,
              L"Windows Installer then cannot tell an installed older version of the product: the package "
              L"never upgrades it.", out);
    PackedVersion drive = 0;
    if (reading.appVersion.empty() || !ParseAppVersion(reading.appVersion, &drive)) {
        return out;
    }
    PackedVersion product = 0;
    if (!ParseProductVersion(package.productVersion, &product)) {
        out.push_back({Severity::Error, line,
                       L"The installer package's ProductVersion " + Quoted(package.productVersion) +
                           L" is not a version as Windows Installer takes it (three numbers, such as 2.0.0): it "
                           L"cannot be compared with AppVersion."});
    } else if (product < (drive & ~PackedVersion(0xFFFF))) {
        out.push_back({Severity::Error, line,
                       L"The installer package's ProductVersion " + package.productVersion +
                           L" is lower than AppVersion " + VersionText(drive) +
                           L" in the first three numbers, which Windows Installer compares: the application it "
                           L"installs stays older than AppVersion, and the launcher runs the installer again. Give "
                           L"the package the version of the application (the Product's Version)."});
    } else {
        out.push_back({Severity::Info, line,
                       L"The installer package's ProductVersion " + package.productVersion +
                           L" is not lower than AppVersion in the first three numbers."});
    }
    return out;
}
