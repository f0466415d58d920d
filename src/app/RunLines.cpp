#include "app/RunLines.h"

namespace {

std::wstring Quoted(const std::wstring& text)
{
    std::wstring quoted = L"\"";
    for (wchar_t c : text) {
        if (c == L'\n') {
            quoted += L"\\n";
        } else if (c != L'\r') {
            quoted += c;
        }
    }
    return quoted + L"\"";
}

} // namespace

std::wstring BoxLine(const wchar_t* section, const std::wstring& languageCode, const std::wstring& caption,
                     const std::wstring& text)
{
    return L"start.exe: the box of " + std::wstring(section) + L" for the language " + languageCode + L", caption " +
           Quoted(caption) + L", text " + Quoted(text) + L"\n";
}
