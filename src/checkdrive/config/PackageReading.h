#pragma once

#include "checkdrive/config/PackageRules.h"
#include "checkdrive/report/ConsoleOutput.h"

#include <string>
#include <vector>

// Reads a Windows Installer package's Property and Component tables through Windows Installer itself
// (msi.dll from the system folder, bound at run time: a Windows without it says so as an
// error, and the checker still checks the rest). Only reads: nothing is installed. What a
// child checker does for ReadPackageContained.
PackageProperties ReadPackageProperties(const std::wstring& path);

// The same reading, of a package whose compound-file header holds, by a child checker within a
// time and memory bound (ContainedReading.h): a package on which Windows Installer's reader
// crashes, hangs or exhausts memory gives its failure (readerFailure), not the checker's end.
PackageProperties ReadPackageContained(const std::wstring& path);

// The child's mode: `PROGRAM --read-package PATH`.
extern const wchar_t* const READ_PACKAGE_MODE;
// What the child does: writes the properties that ReadPackageProperties reads, one a line,
// encoded (EncodedValue), then ANSWER_END. Returns its exit code.
int AnswerPackageRead(const std::wstring& path, const ConsoleOutput& output);
