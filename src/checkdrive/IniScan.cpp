/*
 * Cuts the text of an INI file into lines, each with its number, the section in force and, for a
 * key, its value. One pass carries the current section along, so a key takes the section of the
 * last complete header above it. Blank lines and comments are dropped but still counted, which
 * keeps the numbers those of an editor.
 */
#include "checkdrive/IniScan.h"

namespace {

// What the INI reader trims around lines, names and values; Ctrl-Z ends old DOS text files.
bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\f' || c == L'\v' || c == 0x1A;
}

std::wstring Trimmed(const std::wstring& text, std::size_t begin, std::size_t end)
{
    while (begin < end && IsBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

} // namespace

std::vector<IniLine> ScanIniLines(const std::wstring& text)
{
    std::vector<IniLine> lines;
    std::wstring section;
    bool inSection = false;
    unsigned number = 0;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find_first_of(L"\r\n", begin);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        ++number;
        const std::wstring line = Trimmed(text, begin, end);
        // CR LF is stepped over as one line end, or each such line would count twice. On the last
        // line `end` is the text's size: the compare sees an empty rest and `begin` moves past the
        // end, which stops the loop.
        begin = end + ((text.compare(end, 2, L"\r\n") == 0) ? 2 : 1);

        if (line.empty() || line[0] == L';') {
            continue;
        }
        if (line[0] == L'[') {
            // The name runs to the last "]" and keeps any blanks inside the brackets.
            const std::size_t close = line.rfind(L']');
            if (close == std::wstring::npos) {
                lines.push_back({number, IniLineKind::BrokenSection, line, section, inSection, false, {}});
                continue;
            }
            const std::wstring written = line.substr(1, close - 1);
            section = Trimmed(written, 0, written.size());
            inSection = true;
            lines.push_back({number, IniLineKind::Section, section, section, true, false, written});
            continue;
        }
        // The first "=" divides, so "a=b=c" gives the name "a" and the value "b=c".
        const std::size_t equals = line.find(L'=');
        if (equals == std::wstring::npos) {
            lines.push_back({number, IniLineKind::Key, line, section, inSection, false, {}});
        } else {
            lines.push_back({number, IniLineKind::Key, Trimmed(line, 0, equals), section, inSection, true,
                             Trimmed(line, equals + 1, line.size())});
        }
    }
    return lines;
}
