#include "checkdrive/report/Finding.h"

#include <algorithm>

namespace {

const std::size_t QUOTE_LIMIT = 60;

unsigned CountOf(const std::vector<Finding>& findings, Severity severity)
{
    return static_cast<unsigned>(std::count_if(findings.begin(), findings.end(),
                                               [&](const Finding& finding) { return finding.severity == severity; }));
}

std::wstring Counted(unsigned count, const wchar_t* noun)
{
    return std::to_wstring(count) + L" " + noun + (count == 1 ? L"" : L"s");
}

} // namespace

int ExitCodeFor(const std::vector<Finding>& findings)
{
    int code = 0;
    for (const Finding& finding : findings) {
        if (finding.severity == Severity::Error) {
            code = 2;
        } else if (finding.severity == Severity::Warning && code == 0) {
            code = 1;
        }
    }
    return code;
}

std::wstring FormatFinding(const Finding& finding)
{
    static const wchar_t* const LABELS[] = {L"info: ", L"warning: ", L"error: "};
    std::wstring line = LABELS[static_cast<int>(finding.severity)];
    if (finding.line != 0) {
        if (finding.file != nullptr) {
            line += std::wstring(finding.file) + L" ";
        }
        line += L"line " + std::to_wstring(finding.line) + L": ";
    }
    return line + finding.text;
}

std::wstring FormatSummary(const std::vector<Finding>& findings)
{
    const unsigned errors = CountOf(findings, Severity::Error);
    const unsigned warnings = CountOf(findings, Severity::Warning);
    if (errors == 0 && warnings == 0) {
        return L"All well.";
    }
    return Counted(errors, L"error") + L", " + Counted(warnings, L"warning") + L".";
}

std::wstring Quoted(const std::wstring& text)
{
    if (text.size() <= QUOTE_LIMIT) {
        return L"\"" + text + L"\"";
    }
    std::size_t cut = QUOTE_LIMIT;
    // Never end on the first half of a surrogate pair.
    if (text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) {
        --cut;
    }
    return L"\"" + text.substr(0, cut) + L"...\" (" + std::to_wstring(text.size()) + L" characters)";
}
