#pragma once

#include "checkdrive/config/ValueRules.h"
#include "checkdrive/report/Finding.h"
#include "checkdrive/text/IniScan.h"

#include <cstddef>
#include <string>
#include <vector>

// What Windows reads from autorun.inf in a drive's root folder, as the checker looks it up.
// Explorer takes the drive's name and icon from it; AutoPlay offers the program open= names.

inline constexpr const wchar_t* AUTORUN_FILE = L"autorun.inf";
inline constexpr const wchar_t* AUTORUN_SECTION = L"autorun";
// The AutoRun reference: "the system only displays the first 32 characters" of a label.
inline constexpr std::size_t LABEL_SHOWN_CHARS = 32;

// The program that open= starts, relative to the drive's root: the text between quotes, or
// up to the first blank, as a command line is cut; a leading backslash means the root.
std::wstring ProgramOfOpenValue(const std::wstring& value);

// icon=file[,index]: the index is 0 when none is given; `indexValid` is false when the text
// after the comma is not a whole number.
struct IconValue {
    std::wstring file;
    int index;
    bool indexValid;
};
IconValue ParseIconValue(const std::wstring& value);

// Where a path of autorun.inf leads, seen from the drive's root: inside it, or why not.
CmdNamePlace PlaceOnDrive(const std::wstring& path);

// The folder part of a path on the drive, with its final backslash ("" for the root).
std::wstring FolderOfDrivePath(const std::wstring& path);

// Whether the path names start.exe, in any case.
bool NamesLauncher(const std::wstring& path);

// The file's layout: sections and keys Windows does not know, keys before any section,
// broken section lines, [autorun] missing, a key of [autorun] given twice.
std::vector<Finding> AutorunStructureFindings(const std::vector<IniLine>& lines);

// The label as Explorer shows it: an error when it is longer than Windows shows.
std::vector<Finding> LabelFindings(const std::wstring& label, unsigned line);
