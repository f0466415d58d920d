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
    std::wstring name;     // a key's name without surrounding blanks; a section's name as
                           // written between "[" and the last "]"
    std::wstring section;  // a key's section; empty before the first section
    bool inSection;        // false for a key before the first section
    bool hasEquals;
    std::wstring value;    // the text after "=", without surrounding blanks
};

// The lines of an INI file's text. LF ends a line; a CR before it counts as a blank.
std::vector<IniLine> ScanIniLines(const std::wstring& text);
