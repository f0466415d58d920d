#pragma once

#include "checkdrive/config/PackageRules.h"

#include <string>

// Reads a Windows Installer package's Property and Component tables through Windows Installer itself
// (msi.dll from the system folder, bound at run time: a Windows without it says so as an
// error, and the checker still checks the rest). Only reads: nothing is installed.
PackageProperties ReadPackageProperties(const std::wstring& path);
