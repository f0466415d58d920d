#include "checkdrive/config/StructureRules.h"

#include "checkdrive/config/KnownKeys.h"
#include "common/TextRules.h"
#include "config/ConfigKeys.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

const unsigned REPORTED_PER_KIND = 20;

enum class Kind { UnknownSection, PaddedSection, RepeatedSection, BrokenSection, IgnoredKey, RepeatedKey, BareKey, LongValue, COUNT };

// How the count of the findings of each kind beyond the listed ones is told.
const std::wstring UNLISTED[] = {
    L"unknown sections", L"sections with blanks inside the brackets", L"repeated sections",
    L"lines that are not section headers", L"ignored keys", L"repeated keys", L"keys without \"=\"",
    L"values over " + std::to_wstring(MAX_VALUE_CHARS) + L" characters",
};
static_assert(sizeof(UNLISTED) / sizeof(UNLISTED[0]) == static_cast<std::size_t>(Kind::COUNT), "one text per kind");

// Collects findings, keeping the first few of each kind and counting the rest.
class FindingList {
public:
    void Add(Kind kind, Severity severity, unsigned line, std::wstring text)
    {
        Tally& tally = tallies[static_cast<int>(kind)];
        if (tally.count++ < REPORTED_PER_KIND) {
            findings.push_back({severity, line, std::move(text)});
        }
        tally.worst = std::max(tally.worst, severity);
    }

    std::vector<Finding> Take()
    {
        for (int kind = 0; kind < static_cast<int>(Kind::COUNT); ++kind) {
            const Tally& tally = tallies[kind];
            if (tally.count > REPORTED_PER_KIND) {
                findings.push_back({tally.worst, 0,
                                    std::to_wstring(tally.count - REPORTED_PER_KIND) + L" more " + UNLISTED[kind] +
                                        L" are not listed."});
            }
        }
        return std::move(findings);
    }

private:
    struct Tally {
        unsigned count = 0;
        Severity worst = Severity::Info;
    };
    Tally tallies[static_cast<int>(Kind::COUNT)];
    std::vector<Finding> findings;
};

std::wstring Bracketed(const std::wstring& name)
{
    return L"[" + name + L"]";
}

std::wstring DidYouMean(const std::wstring& guess, bool section)
{
    if (guess.empty()) {
        return std::wstring();
    }
    return L" Did you mean " + (section ? Bracketed(guess) : L"\"" + guess + L"\"") + L"?";
}

// Returns whether the section repeats a known one, whose keys the launcher then ignores.
bool CheckSection(const IniLine& line, std::map<KnownSection, unsigned>& firstLines, FindingList& out)
{
    const KnownSection known = SectionNamed(line.name);
    if (known == KnownSection::None) {
        out.Add(Kind::UnknownSection, Severity::Error, line.number,
                L"unknown section " + Quoted(Bracketed(line.name)) +
                    L": the launcher reads only " + Bracketed(DEVICE_SECTION) + L", " + Bracketed(ERROR_SECTION) +
                    L" and " + Bracketed(INSTALL_ERROR_SECTION) +
                    L", so its keys are ignored." +
                    DidYouMean(LikelySection(line.name), true));
        return false;
    }
    if (line.value != line.name) {
        out.Add(Kind::PaddedSection, Severity::Warning, line.number,
                L"blanks inside the brackets of " + Bracketed(line.value) +
                    L": INI readers differ in whether they trim them. Write " + Bracketed(line.name) + L".");
    }
    const auto first = firstLines.find(known);
    if (first != firstLines.end()) {
        out.Add(Kind::RepeatedSection, Severity::Error, line.number,
                L"section " + Bracketed(line.name) + L" given again (first at line " +
                    std::to_wstring(first->second) + L"): the launcher reads keys only from the first one, so "
                    L"the keys here are ignored. Move them there.");
        return true;
    }
    firstLines[known] = line.number;
    return false;
}

std::wstring UnknownKeyText(const IniLine& line, KnownSection section, const std::wstring& sectionName)
{
    std::wstring home;
    if (HoldsLanguageTexts(section) && IsKnownKey(KnownSection::Device, line.name)) {
        home = Bracketed(DEVICE_SECTION);
    } else if (section == KnownSection::Device && IsKnownKey(KnownSection::DeviceError, line.name)) {
        home = Bracketed(ERROR_SECTION) + L" or " + Bracketed(INSTALL_ERROR_SECTION);
    }
    if (!home.empty()) {
        return L"key \"" + line.name + L"\" belongs in " + home + L", not in " + Bracketed(sectionName) +
               L": the launcher ignores it here.";
    }
    std::wstring text = L"unknown key " + Quoted(line.name) + L" in " + Bracketed(sectionName) +
                        L": the launcher ignores it.";
    const std::wstring guess = LikelyKey(section, line.name);
    if (!guess.empty()) {
        return text + DidYouMean(guess, false);
    }
    if (HoldsLanguageTexts(section)) {
        text += L" It reads Default and the language codes";
        for (const std::wstring& code : LauncherLanguageCodes()) {
            text += L" " + code;
        }
        text += L".";
    }
    return text;
}

} // namespace

std::vector<Finding> StructureFindings(const std::vector<IniLine>& lines)
{
    FindingList out;
    std::map<KnownSection, unsigned> firstSectionLines;
    struct FirstKey {
        unsigned line;
        std::wstring value;
    };
    std::map<std::pair<KnownSection, std::wstring>, FirstKey> firstKeys;
    KnownSection current = KnownSection::None;
    bool repeatedSection = false;

    for (const IniLine& line : lines) {
        if (line.kind == IniLineKind::Section) {
            repeatedSection = CheckSection(line, firstSectionLines, out);
            current = SectionNamed(line.name);
            continue;
        }
        if (line.kind == IniLineKind::BrokenSection) {
            out.Add(Kind::BrokenSection, Severity::Error, line.number,
                    Quoted(line.name) + L" is not a section header (no closing \"]\"): the launcher ignores the "
                                        L"line, and the keys after it stay in the section before it.");
            continue;
        }
        if (line.section == NO_SECTION) {
            out.Add(Kind::IgnoredKey, Severity::Error, line.number,
                    L"key " + Quoted(line.name) + L" stands before any section: the launcher ignores it.");
            continue;
        }
        if (current == KnownSection::None || repeatedSection) {
            continue;  // reported with its section
        }
        const std::wstring& sectionName = SectionOfLine(lines, line);
        if (line.name.empty()) {
            out.Add(Kind::IgnoredKey, Severity::Error, line.number,
                    L"a value without a key name in " + Bracketed(sectionName) + L": the launcher ignores it.");
            continue;
        }
        if (!IsKnownKey(current, line.name)) {
            out.Add(Kind::IgnoredKey, Severity::Error, line.number, UnknownKeyText(line, current, sectionName));
            continue;
        }
        const auto key = std::make_pair(current, LoweredAscii(line.name));
        const auto first = firstKeys.find(key);
        if (first != firstKeys.end()) {
            const bool same = first->second.value == line.value;
            out.Add(Kind::RepeatedKey, same ? Severity::Warning : Severity::Error, line.number,
                    L"key \"" + line.name + L"\" in " + Bracketed(sectionName) + L" given again" +
                        (same ? L" with the same value" : L" with another value") + L" (first at line " +
                        std::to_wstring(first->second.line) + L"): only the first counts.");
            continue;
        }
        firstKeys[key] = {line.number, line.value};
        if (!line.hasEquals) {
            out.Add(Kind::BareKey, Severity::Warning, line.number,
                    L"key \"" + line.name + L"\" has no \"=\": the launcher reads it as empty.");
        }
        if (line.value.size() > MAX_VALUE_CHARS) {
            out.Add(Kind::LongValue, Severity::Warning, line.number,
                    L"the value of \"" + line.name + L"\" has " + std::to_wstring(line.value.size()) +
                        L" characters: the launcher reads only the first " + std::to_wstring(MAX_VALUE_CHARS) + L".");
        }
    }
    return out.Take();
}

unsigned LineOfKey(const std::vector<IniLine>& lines, const std::wstring& section, const std::wstring& key)
{
    bool inFirst = false;
    bool seenSection = false;
    for (const IniLine& line : lines) {
        if (line.kind == IniLineKind::Section) {
            const bool matches = EqualsIgnoringAsciiCase(line.name, section);
            inFirst = matches && !seenSection;
            seenSection = seenSection || matches;
        } else if (line.kind == IniLineKind::Key && inFirst && EqualsIgnoringAsciiCase(line.name, key)) {
            return line.number;
        }
    }
    return 0;
}
