#include "checkdrive/text/IniScan.h"

#include "checkdrive/text/TextLines.h"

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
    std::size_t section = NO_SECTION;
    ForEachLine(text, 0, [&](unsigned number, std::size_t begin, std::size_t end) {
        const std::wstring line = Trimmed(text, begin, end);
        if (line.empty() || line[0] == L';') {
            return;
        }
        if (line[0] == L'[') {
            // The name runs to the last "]" and keeps any blanks inside the brackets.
            const std::size_t close = line.rfind(L']');
            if (close == std::wstring::npos) {
                lines.push_back({number, IniLineKind::BrokenSection, line, section, false, {}});
                return;
            }
            const std::wstring written = line.substr(1, close - 1);
            section = lines.size();
            lines.push_back({number, IniLineKind::Section, Trimmed(written, 0, written.size()), section, false, written});
            return;
        }
        const std::size_t equals = line.find(L'=');
        if (equals == std::wstring::npos) {
            lines.push_back({number, IniLineKind::Key, line, section, false, {}});
        } else {
            lines.push_back({number, IniLineKind::Key, Trimmed(line, 0, equals), section, true,
                             Trimmed(line, equals + 1, line.size())});
        }
    });
    return lines;
}

const std::wstring& SectionOfLine(const std::vector<IniLine>& lines, const IniLine& line)
{
    static const std::wstring none;
    return line.section < lines.size() ? lines[line.section].name : none;
}
