#pragma once

#include <string>

// A program's version as Windows keeps it in a version resource: four numbers of 16 bits each,
// major first. Packed into one number (major in the top 16 bits), versions compare as numbers.
using PackedVersion = unsigned long long;

// The fixed file information's two halves (dwFileVersionMS, dwFileVersionLS) as one version.
PackedVersion VersionFromHalves(unsigned long most, unsigned long least);

// AppVersion as written in the configuration file: one to four decimal numbers, each 0 to
// 65535, separated by dots; the parts left out are 0 ("2.1" is 2.1.0.0). False for anything
// else (blanks, signs, empty parts, a fifth part, a number too large), leaving *version alone.
bool ParseAppVersion(const std::wstring& text, PackedVersion* version);

// "2.1.0.0": all four parts.
std::wstring VersionText(PackedVersion version);
