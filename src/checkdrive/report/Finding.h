#pragma once

#include <string>
#include <vector>

// How bad a finding is; the order gives the checker's exit code.
enum class Severity { Info, Warning, Error };

// One line of the checker's report: what it found, and where: a line of the configuration
// file, or of `file` when one is named (line 0 when the finding belongs to no line).
struct Finding {
    Severity severity;
    unsigned line;
    std::wstring text;
    const wchar_t* file = nullptr;
};

// 0 when all is well, 1 with warnings only, 2 with errors.
int ExitCodeFor(const std::vector<Finding>& findings);

// "error: line 12: ..." or "error: autorun.inf line 3: ..." as the report prints it.
std::wstring FormatFinding(const Finding& finding);

// The closing line: how many errors and warnings, or that all is well.
std::wstring FormatSummary(const std::vector<Finding>& findings);

// A text from the file, quoted for a finding and cut when it is long.
std::wstring Quoted(const std::wstring& text);
