#pragma once

#include <string>

// Lines of the run control for support.

// A box shown to the user: the section its text came from, the language code it was looked up
// for, its caption and text (line breaks shown as "\n").
std::wstring BoxLine(const wchar_t* section, const std::wstring& languageCode, const std::wstring& caption,
                     const std::wstring& text);
