#pragma once

#include <string>
#include <vector>

// One meaningful line of an INI file, cut as the INI reader cuts it. Blank lines and
// comments (";" first) are left out.
enum class IniLineKind {
    Section,        // "[name]"
    Key,            // "name=value", or a bare "name"
    BrokenSection,  // "[" without "]": no section, its keys stay in the one before
};

struct IniLine {
    unsigned number;  // counted from 1, as an editor counts
    IniLineKind kind;
    std::wstring name;     // the section's or key's name, without surrounding blanks
    std::wstring section;  // the section a key is in; empty before the first section
    bool inSection;        // false for a key before the first section
    bool hasEquals;
    std::wstring value;    // a key's text after "=", without surrounding blanks; a
                           // section's name as written between "[" and the last "]"
};

// The lines of an INI file's text; CR LF, LF and a lone CR each end a line.
std::vector<IniLine> ScanIniLines(const std::wstring& text);
