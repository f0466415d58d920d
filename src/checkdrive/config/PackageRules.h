#pragma once

#include "checkdrive/config/ConfigReading.h"
#include "checkdrive/report/Finding.h"

#include <windows.h>

#include <string>
#include <vector>

// One row of a package's Component table: the component's name and its GUID (ComponentId,
// empty when null).
struct PackageComponent {
    std::wstring name;
    std::wstring code;
};

// What the checker read from a Windows Installer package's Property and Component tables.
struct PackageProperties {
    bool read = false;
    // Why the tables could not be read: Windows Installer's error, or the system's.
    UINT error = ERROR_SUCCESS;
    std::wstring productCode;
    std::wstring upgradeCode;
    std::wstring productVersion;
    std::vector<PackageComponent> components;
    // Why the package could not be read, when Windows Installer's reader failed on it ("Windows
    // Installer's reader failed on it (it crashed, exit code 3)") or it was not handed to the
    // reader ("its compound-file header ..."); empty otherwise.
    std::wstring readerFailure;
};

// Whether CmdName names a Windows Installer package (.msi), which the launcher opens with
// Windows Installer, not as a program.
bool IsInstallerPackage(const std::wstring& cmdName);

// A GUID as Windows Installer takes it for a product or upgrade code: in braces, with upper-case
// hexadecimal digits ({8E0E0152-BB85-4F25-996F-2D16F94557CD}).
bool IsPackageGuid(const std::wstring& text);

// The components that the findings are made of: the faulty ones alone, the first few whole and
// the rest with only what the findings count of them (whether the code is empty), so that a
// package of thousands of components crosses from the child that reads it in a short answer.
std::vector<PackageComponent> ComponentsToJudge(const std::vector<PackageComponent>& components);

// The findings about the package's codes (product, upgrade, each component's) and its
// ProductVersion against AppVersion, which Windows Installer compares by the first three
// numbers. line: AppVersion's line (0 when unset).
std::vector<Finding> PackageFindings(const ConfigReading& reading, unsigned line, const PackageProperties& package);
