#pragma once

#include "checkdrive/report/Finding.h"
#include "checkdrive/text/IniScan.h"

#include <string>
#include <vector>

// What the file's layout means to the launcher: sections and keys it does not know (and
// so ignores), sections and keys given twice (only the first counts), lines it cannot
// place, values it cuts. Each kind is reported for its first few lines and then counted.
std::vector<Finding> StructureFindings(const std::vector<IniLine>& lines);

// The line of the key that the launcher reads (in the first section of that name), or 0.
unsigned LineOfKey(const std::vector<IniLine>& lines, const std::wstring& section, const std::wstring& key);
