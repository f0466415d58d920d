/*
 * Holds the rules for autorun.inf that need only text, without touching the drive. One group cuts
 * values into their parts: the program of a command, an icon's file and index, the folder and the
 * name of a path. The other turns scanned lines or a label into findings. AutorunStructureFindings
 * walks the lines once, in file order, and carries the kind of the current section along, so the
 * lines must be passed complete and in order.
 */
#include "checkdrive/autorun/AutorunRules.h"

#include "common/TextRules.h"

#include <algorithm>
#include <map>

namespace {

// The AutoRun reference's sections and keys. The two path sections hold folder names, one
// per line, not keys.
enum class AutorunSection { None, AutoRun, Content, ContentPaths, DeviceInstall };

// The name is compared whole except for case, so blanks inside the brackets make a section
// unknown.
AutorunSection SectionOf(const std::wstring& name)
{
    const std::wstring lowered = LoweredAscii(name);
    if (lowered == L"autorun") {
        return AutorunSection::AutoRun;
    }
    if (lowered == L"content") {
        return AutorunSection::Content;
    }
    if (lowered == L"exclusivecontentpaths" || lowered == L"ignorecontentpaths") {
        return AutorunSection::ContentPaths;
    }
    if (lowered == L"deviceinstall") {
        return AutorunSection::DeviceInstall;
    }
    return AutorunSection::None;
}

// shell\verb (the menu text) and shell\verb\command; a verb holds no blanks.
bool IsShellVerbKey(const std::wstring& lowered)
{
    const std::wstring prefix = L"shell\\";
    // Expects a name already in lower case, as IsKnownKey passes it.
    if (lowered.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    std::wstring verb = lowered.substr(prefix.size());
    const std::wstring command = L"\\command";
    // Only a verb with something before "\command" loses that ending: "open\command" becomes
    // "open". A bare "command" has no backslash and stays as a verb of its own.
    if (verb.size() > command.size() && verb.compare(verb.size() - command.size(), command.size(), command) == 0) {
        verb.erase(verb.size() - command.size());
    }
    // A backslash left over means a deeper path, so shell\open\other is refused.
    return !verb.empty() && verb.find_first_of(L" \t\\") == std::wstring::npos;
}

// The tables are in lower case because the key is lowered before the search; a new entry must be
// too.
bool IsKnownKey(AutorunSection section, const std::wstring& key)
{
    static const std::wstring AUTORUN_KEYS[] = {L"action", L"customevent", L"defaulticon", L"icon", L"label",
                                                L"open", L"shell", L"shellexecute", L"useautoplay"};
    static const std::wstring CONTENT_KEYS[] = {L"musicfiles", L"picturefiles", L"videofiles"};
    const std::wstring lowered = LoweredAscii(key);
    switch (section) {
    case AutorunSection::AutoRun:
        return std::find(std::begin(AUTORUN_KEYS), std::end(AUTORUN_KEYS), lowered) != std::end(AUTORUN_KEYS) ||
               IsShellVerbKey(lowered);
    case AutorunSection::Content:
        return std::find(std::begin(CONTENT_KEYS), std::end(CONTENT_KEYS), lowered) != std::end(CONTENT_KEYS);
    case AutorunSection::ContentPaths:
        // The lines of these sections are folder names, so no spelling can be unknown.
        return true;
    case AutorunSection::DeviceInstall:
        return lowered == L"driverpath";
    case AutorunSection::None:
        break;
    }
    return false;
}

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

// Where the file's name starts: after the path's last separator.
std::size_t NameStart(const std::wstring& path)
{
    // Gives 0 for a path without a separator and the full length for one that ends in a separator,
    // so substr works with the result in both cases. For "Camera\start.exe" it is 7.
    std::size_t start = path.size();
    while (start > 0 && !IsPathSeparator(path[start - 1])) {
        --start;
    }
    return start;
}

} // namespace

// Only cuts the text; whether the result lies on the drive is for PlaceOnDrive to say.
std::wstring ProgramOfOpenValue(const std::wstring& value)
{
    std::wstring program;
    if (!value.empty() && value[0] == L'"') {
        const std::size_t close = value.find(L'"', 1);
        // Blanks inside quotes belong to the path: "My Camera\start.exe" in quotes, followed by
        // /x, gives My Camera\start.exe. Without a closing quote the rest of the value is taken.
        program = value.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
    } else {
        program = value.substr(0, std::find_if(value.begin(), value.end(), IsBlank) - value.begin());
    }
    // Only a single leading separator is dropped. Two are kept, as they mark a network path, and
    // PlaceOnDrive could no longer tell it from a folder on the drive.
    if (!program.empty() && IsPathSeparator(program[0]) && !(program.size() > 1 && IsPathSeparator(program[1]))) {
        program.erase(0, 1);
    }
    return program;
}

// Splits at the last comma, so "start.exe, 2" gives start.exe and 2. For a file name that itself
// holds a comma, the text after it is taken as the index and found invalid.
IconValue ParseIconValue(const std::wstring& value)
{
    const std::size_t comma = value.rfind(L',');
    if (comma == std::wstring::npos) {
        return {value, 0, true};
    }
    std::wstring file = value.substr(0, comma);
    std::wstring index = value.substr(comma + 1);
    while (!file.empty() && IsBlank(file.back())) {
        file.pop_back();
    }
    // When nothing but blanks follow the comma, the search finds no position and the whole text is
    // erased; the empty index is then invalid.
    index.erase(0, index.find_first_not_of(L" \t"));
    const std::size_t digits = index.compare(0, 1, L"-") == 0 ? 1 : 0;
    // At least one digit must follow the sign, and at most nine: 999999999 still fits an int, so
    // stoi below cannot overflow. A lone "-" fails the first test.
    const bool valid = index.size() > digits && index.size() <= digits + 9 &&
                       std::all_of(index.begin() + digits, index.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    return {file, valid ? std::stoi(index) : 0, valid};
}

CmdNamePlace PlaceOnDrive(const std::wstring& path)
{
    // A path of autorun.inf starts at the drive's root, with a backslash or without.
    if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
        return CmdNamePlace::NetworkPath;
    }
    // With one leading separator removed, PlaceOfCmdName sees the path as relative to the root,
    // under the same rules as CmdName.
    return PlaceOfCmdName(!path.empty() && IsPathSeparator(path[0]) ? path.substr(1) : path);
}

// Turns "/Camera/Tools/start.exe" into "Camera\Tools\", ready to follow a root that already ends
// in a backslash. For "\start.exe" only the backslash is left and is erased, which gives the
// root's empty text.
std::wstring FolderOfDrivePath(const std::wstring& path)
{
    std::wstring folder = path.substr(0, NameStart(path));
    std::replace(folder.begin(), folder.end(), L'/', L'\\');
    folder.erase(0, folder.find_first_not_of(L'\\'));
    return folder;
}

// Only the last part counts, so Camera\START.EXE is the launcher and start.exe\other.exe is not.
bool NamesLauncher(const std::wstring& path)
{
    return EqualsIgnoringAsciiCase(path.substr(NameStart(path)), L"start.exe");
}

std::vector<Finding> AutorunStructureFindings(const std::vector<IniLine>& lines)
{
    std::vector<Finding> out;
    bool autorunSeen = false;
    bool inFirstAutorun = false;
    // Maps each known key of the first [autorun], in lower case, to the line where it first stood.
    std::map<std::wstring, unsigned> firstLines;
    // The kind of the section the lines are in, found once at its header: a key's section name
    // can be as long as the file.
    AutorunSection current = AutorunSection::None;
    for (const IniLine& line : lines) {
        switch (line.kind) {
        case IniLineKind::Section: {
            current = SectionOf(line.name);
            // Must be worked out before autorunSeen is updated, or the first [autorun] would not
            // count as the first. Keys of a later one are still checked for their names but not
            // for repeats, since values come from the first section.
            inFirstAutorun = current == AutorunSection::AutoRun && !autorunSeen;
            autorunSeen = autorunSeen || current == AutorunSection::AutoRun;
            if (current == AutorunSection::None) {
                out.push_back({Severity::Error, line.number,
                               L"unknown section " + Quoted(L"[" + line.name + L"]") +
                                   L": Windows reads only [autorun], [Content], [ExclusiveContentPaths], "
                                   L"[IgnoreContentPaths] and [DeviceInstall], so the lines under it are ignored."});
            }
            break;
        }
        case IniLineKind::BrokenSection:
            // The current section is left as it is, so the keys below are still judged by the
            // section before.
            out.push_back({Severity::Error, line.number,
                           L"\"[\" without \"]\": Windows reads no section here, and the lines below stay in the "
                           L"section before."});
            break;
        case IniLineKind::Key: {
            // Has to come before the test for an unknown section: no header has been met yet, so
            // that test would pass over the key in silence.
            if (line.section == NO_SECTION) {
                out.push_back({Severity::Error, line.number,
                               L"key " + Quoted(line.name) + L" stands before any section: Windows ignores it."});
                break;
            }
            if (current == AutorunSection::None) {
                break;  // reported with its section
            }
            if (!IsKnownKey(current, line.name)) {
                out.push_back({Severity::Error, line.number,
                               L"unknown key " + Quoted(line.name) + L" in [" + SectionOfLine(lines, line) +
                                   L"]: Windows ignores it."});
            } else if (inFirstAutorun) {
                const auto first = firstLines.emplace(LoweredAscii(line.name), line.number);
                if (!first.second) {
                    out.push_back({Severity::Warning, line.number,
                                   L"key " + Quoted(line.name) + L" in [autorun] given again (first at line " +
                                       std::to_wstring(first.first->second) + L"): only the first counts."});
                }
            }
            break;
        }
        }
    }
    if (!autorunSeen) {
        out.push_back({Severity::Error, 0,
                       L"autorun.inf has no [autorun] section: Windows takes neither a name, an icon nor a "
                       L"program from it."});
    }
    return out;
}

std::vector<Finding> LabelFindings(const std::wstring& label, unsigned line)
{
    std::vector<Finding> out;
    // A label of exactly 32 characters passes; one of 33 is reported with its first 32.
    if (label.size() > LABEL_SHOWN_CHARS) {
        out.push_back({Severity::Error, line,
                       L"label= has " + std::to_wstring(label.size()) + L" characters: Explorer shows only the "
                       L"first " + std::to_wstring(LABEL_SHOWN_CHARS) + L", \"" + label.substr(0, LABEL_SHOWN_CHARS) +
                           L"\". Give a name of at most " + std::to_wstring(LABEL_SHOWN_CHARS) + L" characters."});
    }
    return out;
}
