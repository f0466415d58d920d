#pragma once

#include <cstddef>
#include <string>

// Maps Windows' three-letter language abbreviations onto the launcher's own two-letter
// codes (keys of the "DeviceError" section). Order matters: the first equal row wins.
struct LanguageRow {
    const wchar_t* abbreviation;
    const wchar_t* code;
};

constexpr std::size_t LANGUAGE_TABLE_ROWS = 48;
extern const LanguageRow LANGUAGE_TABLE[LANGUAGE_TABLE_ROWS];
extern const wchar_t* const FALLBACK_LANGUAGE;

// The code for an abbreviation as Windows returned it: only its first three characters
// count, compared case-sensitively; unknown abbreviations give the fallback "EN".
std::wstring LanguageCodeFor(const std::wstring& abbreviation);

// The debugger line written after a successful locale query.
std::wstring LanguageDebugLine(const std::wstring& abbreviation);
