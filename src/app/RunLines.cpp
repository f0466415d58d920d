/*
 * Words what a run showed and achieved, for its log. BoxLine gives a whole line with prefix and
 * line break, while InstallerOutcome gives a bare phrase, which RunEndLine later frames.
 */
#include "app/RunLines.h"

#include "common/TextRules.h"
#include "config/InstalledApp.h"

namespace {

// Keeps a text of several lines on one log line: a line feed becomes a visible \n and a carriage
// return is dropped, so a Windows line break leaves one mark. Quotation marks inside stay as they
// are.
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

// The order of the checks matters: a refusal comes first, then a failed start, and only then do
// the flags count.
std::wstring InstallerOutcome(const InstallerRun& run, bool upgrade, bool stored, bool stillOlder)
{
    if (!run.refusedFor.empty()) {
        return L"the installer was refused: " + run.refusedFor;
    }
    if (!run.started) {
        if (IsMissingFileError(run.report.error)) {
            return L"the installer did not start: its file is missing";
        }
        // The same error without the shell's part in it is told by its number below.
        if (run.askedTheShell && run.report.error == ERROR_CANCELLED) {
            return L"the installer did not start: the user declined it administrator rights";
        }
        return L"the installer did not start, error " + DecimalText(run.report.error) + ShellResultText(run);
    }
    // From here on, what is stored decides, not how the installer ended.
    if (!stored) {
        return upgrade ? L"the installer ran, the software is no longer installed"
                       : L"the installer ran, the software is still not installed";
    }
    if (!upgrade) {
        return L"the installer installed the software";
    }
    return stillOlder ? L"the installer ran, the software is still older than AppVersion"
                      : L"the installer upgraded the software";
}
