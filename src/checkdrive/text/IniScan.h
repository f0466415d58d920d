#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One meaningful line of an INI file, cut as the INI reader cuts it. Blank lines and
// comments (";" first) are left out.
enum class IniLineKind {
    Section,        // "[name]"
    Key,            // "name=value", or a bare "name"
    BrokenSection,  // "[" without "]": no section, its keys stay in the one before
};

// A line's section before the file's first section header.
inline constexpr std::size_t NO_SECTION = static_cast<std::size_t>(-1);

struct IniLine {
    unsigned number;  // counted from 1, as an editor counts
    IniLineKind kind;
    std::wstring name;     // the section's or key's name, without surrounding blanks
    // Where among the scan's lines the header of the section this line is in stands (a section
    // header's is its own); NO_SECTION before the first section. An index, not the name: a file
    // of one long section name and many short keys would otherwise hold that name once a line.
    std::size_t section;
    bool hasEquals;
    std::wstring value;    // a key's text after "=", without surrounding blanks; a
                           // section's name as written between "[" and the last "]"
};

// The lines of an INI file's text; CR LF, LF and a lone CR each end a line. The cost is linear
// in the text's length.
std::vector<IniLine> ScanIniLines(const std::wstring& text);

// The name of the section a line of `lines` is in; empty before the first section.
const std::wstring& SectionOfLine(const std::vector<IniLine>& lines, const IniLine& line);
