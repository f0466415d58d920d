#include "checkdrive/config/PackageRules.h"

#include "checkdrive/config/VersionRules.h"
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

const wchar_t* const GUID_FORM = L"in braces, with upper-case hexadecimal digits, such as "
                                 L"{8E0E0152-BB85-4F25-996F-2D16F94557CD}";

// wixl writes an empty code as "{}".
bool IsEmptyCode(const std::wstring& code)
{
    return code.empty() || code == L"{}";
}

void CheckCode(const wchar_t* name, const std::wstring& code, const std::wstring& why, std::vector<Finding>& out)
{
    const std::wstring mend = L" Give it a GUID of your own (see docs/installers.md).";
    if (code.empty()) {
        out.push_back({Severity::Error, 0, std::wstring(L"The installer package has no ") + name + L": " + why + mend});
    } else if (IsEmptyCode(code)) {
        out.push_back({Severity::Error, 0,
                       std::wstring(L"The installer package's ") + name + L" is empty (" + Quoted(code) + L"): " +
                           why + mend});
    } else if (!IsPackageGuid(code)) {
        out.push_back({Severity::Error, 0,
                       std::wstring(L"The installer package's ") + name + L" " + Quoted(code) +
                           L" is not a GUID as Windows Installer takes it: " + GUID_FORM + L". " + why});
    }
}

// A package with thousands of faulty components is told by its first few.
const std::size_t COMPONENTS_TOLD = 10;

} // namespace

std::vector<PackageComponent> ComponentsToJudge(const std::vector<PackageComponent>& components)
{
    std::vector<PackageComponent> faulty;
    for (const PackageComponent& component : components) {
        if (IsPackageGuid(component.code)) {
            continue;
        }
        if (faulty.size() < COMPONENTS_TOLD) {
            faulty.push_back(component);
        } else {
            faulty.push_back({std::wstring(), IsEmptyCode(component.code) ? std::wstring() : L"?"});
        }
    }
    return faulty;
}

namespace {

void CheckComponents(const std::vector<PackageComponent>& components, std::vector<Finding>& out)
{
    std::size_t faulty = 0;
    Severity untold = Severity::Info;
    for (const PackageComponent& component : components) {
        if (IsPackageGuid(component.code)) {
            continue;
        }
        const Severity severity = IsEmptyCode(component.code) ? Severity::Warning : Severity::Error;
        if (++faulty > COMPONENTS_TOLD) {
            untold = std::max(untold, severity);
            continue;
        }
        const std::wstring name = L"The installer package's component " + Quoted(component.name);
        if (severity == Severity::Warning) {
            out.push_back({severity, 0,
                           name + L" has an empty GUID (ComponentId" +
                               (component.code.empty() ? L"" : L" " + Quoted(component.code)) +
                               L"): Windows Installer does not register it, so an uninstall leaves its files. Give "
                               L"it a GUID of your own (see docs/installers.md)."});
        } else {
            out.push_back({severity, 0,
                           name + L": its GUID (ComponentId) " + Quoted(component.code) +
                               L" is not one as Windows Installer takes it: " + GUID_FORM +
                               L". Windows Installer counts the products that use a component by it."});
        }
    }
    if (faulty > COMPONENTS_TOLD) {
        out.push_back({untold, 0,
                       L"The installer package has " + std::to_wstring(faulty - COMPONENTS_TOLD) +
                           L" more components whose GUID is empty or not as Windows Installer takes it."});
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
                           L"): its ProductCode, UpgradeCode, components and ProductVersion are not checked."});
        return out;
    }
    CheckCode(L"ProductCode", package.productCode,
              L"Windows Installer refuses to install the package.", out);
    CheckCode(L"UpgradeCode", package.upgradeCode,
              L"Windows Installer then cannot tell an installed older version of the product: the package "
              L"never upgrades it.", out);
    CheckComponents(package.components, out);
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
                           L"installs stays older than AppVersion, and " + LEFT_OLDER_ONCE +
                           L". Give the package the version of the application (the Product's Version)."});
    } else {
        out.push_back({Severity::Info, line,
                       L"The installer package's ProductVersion " + package.productVersion +
                           L" is not lower than AppVersion in the first three numbers."});
    }
    return out;
}
