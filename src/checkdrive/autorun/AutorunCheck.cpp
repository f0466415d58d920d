/*
 * Checks a drive's autorun.inf and gathers what it finds, along with the folder in which the
 * launcher lies. The bytes are read once and then used in two ways: a scan of the decoded text
 * gives the layout and the line numbers, while a copy of the same bytes goes through Windows' INI
 * reader for the values. CheckAutorun leads, and stops early when the file or its encoding cannot
 * be read. Paths from the values are first judged as text and only then looked up below the root,
 * so a path that leaves the drive is never opened.
 */
#include "checkdrive/autorun/AutorunCheck.h"

#include "checkdrive/autorun/AutorunRules.h"
#include "checkdrive/program/ProgramFile.h"
#include "checkdrive/config/StructureRules.h"
#include "checkdrive/text/DriveFile.h"
#include "checkdrive/text/IniCopy.h"
#include "checkdrive/text/IniScan.h"
#include "checkdrive/text/TextEncoding.h"
#include "common/TextRules.h"

#include <windows.h>

#include <vector>

namespace {

// autorun.inf holds a few lines; anything far larger is not one.
const unsigned long AUTORUN_SIZE_LIMIT = 64 * 1024;
// The reader cuts a longer value to 2047 characters and the terminating null.
const DWORD VALUE_CHARS = 2048;

// A value as Windows reads it: through the INI reader (from a copy of the bytes checked), from
// the first [autorun] section.
std::wstring ReadAutorunValue(const IniCopy& copy, const wchar_t* key)
{
    std::vector<wchar_t> buffer(VALUE_CHARS, L'\0');
    // With an empty default, a missing key and a key without a value give the same result, and the
    // callers treat both as not set. The copy is named by its path because the INI reader opens
    // the file itself.
    GetPrivateProfileStringW(AUTORUN_SECTION, key, L"", buffer.data(), VALUE_CHARS, copy.GetPath().c_str());
    // Keeps the string built below within the buffer, whatever the reader left in the last place.
    buffer.back() = L'\0';
    return std::wstring(buffer.data());
}

// Why a path of autorun.inf does not lead to a file inside the drive, or empty.
std::wstring OutsideReason(const std::wstring& path)
{
    // PlaceOnDrive drops a single leading separator, so \start.exe is judged as start.exe; two
    // leading separators make a network path.
    switch (PlaceOnDrive(path)) {
    case CmdNamePlace::Empty:
        return L"names no file";
    case CmdNamePlace::NetworkPath:
    case CmdNamePlace::Rooted:
        return L"is a network path";
    case CmdNamePlace::DriveLetter:
        return L"names a drive";
    case CmdNamePlace::Escapes:
        return L"leads out of the drive";
    case CmdNamePlace::Inside:
        break;
    }
    return std::wstring();
}

// Checks that `path` names a file on the drive; the finding's text starts with `what`.
bool CheckFileOnDrive(const std::wstring& root, const std::wstring& what, const std::wstring& path, unsigned line,
                      std::vector<Finding>& out)
{
    // Must come before the lookup below: root + "..\x.exe" would otherwise be searched for outside
    // the drive. At most one finding is added for a path, and false tells the caller to stop
    // there.
    const std::wstring outside = OutsideReason(path);
    if (!outside.empty()) {
        out.push_back({Severity::Error, line, what + L" " + outside + L": it must be a file on the drive, such as "
                                                                     L"start.exe or Camera\\start.exe."});
        return false;
    }
    switch (KindOfPath(root + path)) {
    case PathKind::Nothing:
        out.push_back({Severity::Error, line, what + L": no such file on the drive."});
        return false;
    case PathKind::Folder:
        out.push_back({Severity::Error, line, what + L" is a folder, not a file."});
        return false;
    case PathKind::Device:
        out.push_back({Severity::Error, line, what + L" is not a file but a pipe or a device."});
        return false;
    case PathKind::File:
        break;
    }
    return true;
}

// open= names the program AutoPlay offers; shellexecute= does the same through the shell, and
// stands in for it when open= is not set.
void CheckOpen(const std::wstring& root, const std::wstring& key, const std::wstring& value, unsigned line,
               AutorunReport& report)
{
    // The caller passes shellexecute= only when open= is empty and the other is not, so an empty
    // value here means that neither is set.
    if (value.empty()) {
        report.findings.push_back({Severity::Warning, line,
                                   L"open= is empty or not set: where Windows offers AutoPlay, it offers no "
                                   L"program from the drive. Name the launcher, start.exe."});
        return;
    }
    // Arguments are cut off first, as only the program's path can be looked up: "Camera\start.exe
    // /x" leaves "Camera\start.exe".
    const std::wstring program = ProgramOfOpenValue(value);
    const std::wstring what = key + L"= " + Quoted(program);
    if (!CheckFileOnDrive(root, what, program, line, report.findings)) {
        return;
    }
    if (!NamesLauncher(program)) {
        // launcherFolder stays empty in this case, so CheckDrive goes on to look for the launcher
        // in the root.
        report.findings.push_back({Severity::Warning, line,
                                   key + L"= starts " + Quoted(program) + L", not the launcher start.exe."});
        return;
    }
    // Set only once the file is known to exist and to be named start.exe. CheckDrive appends it to
    // the root: "Camera\start.exe" gives "Camera\", and plain "start.exe" gives an empty text.
    report.launcherFolder = FolderOfDrivePath(program);
    report.findings.push_back({Severity::Info, line, key + L"= starts the launcher " + Quoted(program) + L"."});
}

// An .ico, .exe or .dll with an icon at the index, or a bitmap: the kinds of file the reference names.
void CheckIcon(const std::wstring& root, const std::wstring& icon, unsigned line, std::vector<Finding>& out)
{
    // An icon is optional, so its absence is no finding.
    if (icon.empty()) {
        return;
    }
    const IconValue value = ParseIconValue(icon);
    // Checked before the file, because without a valid index the later comparison with the icon
    // count would mean nothing.
    if (!value.indexValid) {
        out.push_back({Severity::Error, line, L"icon= " + Quoted(icon) + L": the icon's index after the comma is "
                                                                         L"not a whole number."});
        return;
    }
    const std::wstring what = L"icon= " + Quoted(value.file);
    if (!CheckFileOnDrive(root, what, value.file, line, out)) {
        return;
    }
    const std::wstring lowered = LoweredAscii(value.file);
    // The length test keeps the subtraction from wrapping below zero for short names.
    if (lowered.size() > 4 && lowered.compare(lowered.size() - 4, 4, L".bmp") == 0) {
        return;  // the picture itself is the icon
    }
    // Counted as ExtractIconExW counts them, by the checker's own reading: Windows' reader crashed
    // on a crafted program of 417 bytes under Wine.
    const unsigned icons = CountIcons(root + value.file);
    if (icons == 0) {
        out.push_back({Severity::Error, line, what + L" holds no icon."});
        return;
    }
    // Positions count from 0: with 2 icons, index 1 is the last and index 2 is an error. A
    // negative index is a resource identifier to ExtractIconExW, not a position, so the count
    // cannot judge it; testing the sign first also makes the cast sound.
    if (value.index >= 0 && static_cast<unsigned>(value.index) >= icons) {
        out.push_back({Severity::Error, line,
                       what + L" holds " + std::to_wstring(icons) + (icons == 1 ? L" icon" : L" icons") +
                           L", so it has none at index " + std::to_wstring(value.index) + L"."});
    }
}

} // namespace

// The root must end in a backslash, because names are appended to it directly. A missing file is
// only worth a note, while one that is there but cannot be used is an error and ends the check.
AutorunReport CheckAutorun(const std::wstring& root)
{
    AutorunReport report;
    const std::wstring path = root + AUTORUN_FILE;
    const DriveFile file(path, AUTORUN_SIZE_LIMIT);
    switch (file.GetState()) {
    case DriveFile::State::Missing:
        report.findings.push_back({Severity::Info, 0,
                                   L"no autorun.inf: the drive shows in Explorer under its volume name with the "
                                   L"standard icon. One that names start.exe would show the product's name and "
                                   L"icon, and offer to start the launcher where Windows offers AutoPlay "
                                   L"(scripts/package writes one)."});
        return report;
    case DriveFile::State::Folder:
        report.findings.push_back({Severity::Error, 0, L"autorun.inf is a folder, not a file."});
        return report;
    case DriveFile::State::Unreadable:
        report.findings.push_back({Severity::Error, 0, L"autorun.inf cannot be read (" + file.GetProblem() + L")."});
        return report;
    case DriveFile::State::TooLarge:
        report.findings.push_back({Severity::Error, 0,
                                   L"autorun.inf is too large: " + std::to_wstring(file.GetSize()) +
                                       L" bytes, where it has a few lines (at most " +
                                       std::to_wstring(AUTORUN_SIZE_LIMIT) + L" are checked). Not checked further."});
        return report;
    case DriveFile::State::Read:
        break;
    }

    const EncodingReport encoding = DetectEncoding(file.GetBytes());
    for (Finding& finding : EncodingFindings(encoding, AUTORUN_FILE, L"Windows")) {
        report.findings.push_back(std::move(finding));
    }
    // In an encoding that cannot be read as text, the scan would report nonsense as unknown keys,
    // so the encoding's own findings have to do.
    if (!IsReadableText(encoding.encoding)) {
        return report;
    }
    const std::vector<IniLine> lines = ScanIniLines(DecodeForScan(file.GetBytes(), encoding.encoding));
    // Marks where the encoding's findings end; the loop at the end gives the file name only to
    // those from here on.
    const std::size_t firstOfLayout = report.findings.size();
    for (Finding& finding : AutorunStructureFindings(lines)) {
        report.findings.push_back(std::move(finding));
    }
    // The INI reader gives values without line numbers, so these are looked up in the scan.
    const auto lineOf = [&](const wchar_t* key) { return LineOfKey(lines, AUTORUN_SECTION, key); };
    // Made from the bytes that were scanned, not from the file again, so values and line numbers
    // belong to the same content.
    const IniCopy copy(file.GetBytes());

    const std::wstring open = ReadAutorunValue(copy, L"open");
    const std::wstring shellExecute = ReadAutorunValue(copy, L"shellexecute");
    // shellexecute is named only when it truly stands in; with both keys empty the name stays
    // open, which the finding for a missing program speaks of.
    const wchar_t* const programKey = open.empty() && !shellExecute.empty() ? L"shellexecute" : L"open";
    CheckOpen(root, programKey, open.empty() ? shellExecute : open, lineOf(programKey), report);
    CheckIcon(root, ReadAutorunValue(copy, L"icon"), lineOf(L"icon"), report.findings);
    for (Finding& finding : LabelFindings(ReadAutorunValue(copy, L"label"), lineOf(L"label"))) {
        report.findings.push_back(std::move(finding));
    }
    // The joined text is empty only when both keys are, so either of them calls for an action=.
    if (!(open + shellExecute).empty() && ReadAutorunValue(copy, L"action").empty()) {
        report.findings.push_back({Severity::Warning, 0,
                                   std::wstring(L"autorun.inf has no action=: on a removable disk, Windows XP then "
                                                L"offers no AutoPlay entry that starts ") + programKey + L"=."});
    }
    // The encoding's findings name the file in their text; the others get it before their line.
    for (std::size_t i = firstOfLayout; i < report.findings.size(); ++i) {
        if (report.findings[i].line != 0) {
            report.findings[i].file = AUTORUN_FILE;
        }
    }
    return report;
}
