#pragma once

#include <string>

// Character rules that the launcher's rooms and the drive checker share, kept free of
// Windows calls.

// A to Z become a to z; every other character stays as it is.
wchar_t FoldAscii(wchar_t c);

// Whole-text comparison folding only the letters A to Z.
bool EqualsIgnoringAsciiCase(const std::wstring& a, const std::wstring& b);

// The text with A to Z folded to a to z.
std::wstring LoweredAscii(const std::wstring& text);

// "\" or "/": Windows takes either between the parts of a path.
bool IsPathSeparator(wchar_t c);

// A number in decimal digits; written out by hand, as the runtime's formatting would add
// imports to the launcher.
std::wstring DecimalText(unsigned long value);

// A number in upper-case hexadecimal digits, at least `width` of them.
std::wstring HexText(unsigned long value, int width);
