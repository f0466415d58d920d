#include "checkdrive/config/KnownKeys.h"

#include "common/TextRules.h"
#include "config/ConfigKeys.h"
#include "config/LanguageTable.h"

#include <algorithm>

namespace {

// Short names are too close to one another for a guess to help.
const std::size_t SHORTEST_GUESSED = 4;
const std::size_t LONGEST_GUESSED = 40;

// Edits (insertions, deletions, replacements, swaps of neighbours) between two names.
std::size_t Distance(const std::wstring& a, const std::wstring& b)
{
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = FoldAscii(a[i - 1]) == FoldAscii(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && FoldAscii(a[i - 1]) == FoldAscii(b[j - 2]) &&
                FoldAscii(a[i - 2]) == FoldAscii(b[j - 1])) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// The one candidate within two edits, or empty when none or several are.
std::wstring Closest(const std::wstring& name, const std::vector<std::wstring>& candidates)
{
    if (name.size() < SHORTEST_GUESSED || name.size() > LONGEST_GUESSED) {
        return std::wstring();
    }
    std::wstring found;
    for (const std::wstring& candidate : candidates) {
        if (Distance(name, candidate) <= 2) {
            if (!found.empty()) {
                return std::wstring();
            }
            found = candidate;
        }
    }
    return found;
}

// Codes that makers write for a language, where the launcher has a code of its own: country
// codes, other standards' codes, and language-region tags whose region picks the code.
const struct {
    const wchar_t* written;
    const wchar_t* code;
} LIKELY_CODES[] = {
    {L"jp", L"ja"}, {L"jpn", L"ja"}, {L"kr", L"ko"}, {L"kor", L"ko"}, {L"se", L"sv"}, {L"swe", L"sv"},
    {L"dk", L"da"}, {L"gr", L"el"}, {L"iw", L"he"}, {L"il", L"he"}, {L"ua", L"uk"}, {L"nb", L"no"},
    {L"nn", L"no"}, {L"us", L"en"}, {L"ger", L"de"}, {L"deu", L"de"}, {L"fra", L"fr"}, {L"esp", L"es"},
    {L"cn", L"cs"}, {L"tw", L"ct"}, {L"hk", L"ct"}, {L"zh-cn", L"cs"}, {L"zh-sg", L"cs"}, {L"zh-hans", L"cs"},
    {L"zh-tw", L"ct"}, {L"zh-hk", L"ct"}, {L"zh-hant", L"ct"}, {L"pt-br", L"br"}, {L"en-gb", L"gb"}, {L"en-uk", L"gb"},
    {L"cs-cz", L"cz"}, {L"nb-no", L"no"}, {L"nn-no", L"no"},
};

// The launcher's code that a language code as makers write it most likely means, or empty.
std::wstring LikelyLanguageCode(const std::wstring& key)
{
    std::wstring written = LoweredAscii(key);
    std::replace(written.begin(), written.end(), L'_', L'-');
    for (const auto& likely : LIKELY_CODES) {
        if (written == likely.written) {
            return likely.code;
        }
    }
    // "de-DE", "fr-CA": the language part, when it is one of the launcher's codes.
    const std::size_t dash = written.find(L'-');
    const std::vector<std::wstring>& codes = LauncherLanguageCodes();
    if (dash != std::wstring::npos && std::find(codes.begin(), codes.end(), written.substr(0, dash)) != codes.end()) {
        return written.substr(0, dash);
    }
    return std::wstring();
}

} // namespace

KnownSection SectionNamed(const std::wstring& name)
{
    for (KnownSection section : {KnownSection::Device, KnownSection::DeviceError, KnownSection::InstallError}) {
        if (EqualsIgnoringAsciiCase(name, SectionName(section))) {
            return section;
        }
    }
    return KnownSection::None;
}

const wchar_t* SectionName(KnownSection section)
{
    switch (section) {
    case KnownSection::Device:
        return DEVICE_SECTION;
    case KnownSection::DeviceError:
        return ERROR_SECTION;
    case KnownSection::InstallError:
        return INSTALL_ERROR_SECTION;
    case KnownSection::None:
        break;
    }
    return L"";
}

bool HoldsLanguageTexts(KnownSection section)
{
    return section == KnownSection::DeviceError || section == KnownSection::InstallError;
}

const std::vector<std::wstring>& LauncherLanguageCodes()
{
    static const std::vector<std::wstring> codes = [] {
        std::vector<std::wstring> distinct;
        for (const LanguageRow& row : LANGUAGE_TABLE) {
            const std::wstring code = LoweredAscii(row.code);
            if (std::find(distinct.begin(), distinct.end(), code) == distinct.end()) {
                distinct.push_back(code);
            }
        }
        return distinct;
    }();
    return codes;
}

bool IsKnownKey(KnownSection section, const std::wstring& key)
{
    switch (section) {
    case KnownSection::Device:
        return std::any_of(std::begin(DEVICE_KEYS), std::end(DEVICE_KEYS),
                           [&](const wchar_t* known) { return EqualsIgnoringAsciiCase(key, known); });
    case KnownSection::DeviceError:
    case KnownSection::InstallError: {
        const std::vector<std::wstring>& codes = LauncherLanguageCodes();
        return EqualsIgnoringAsciiCase(key, DEFAULT_TEXT_KEY) ||
               std::any_of(codes.begin(), codes.end(), [&](const std::wstring& code) { return EqualsIgnoringAsciiCase(key, code); });
    }
    case KnownSection::None:
        break;
    }
    return false;
}

std::wstring LikelySection(const std::wstring& name)
{
    return Closest(name, {SectionName(KnownSection::Device), SectionName(KnownSection::DeviceError),
                          SectionName(KnownSection::InstallError)});
}

std::wstring LikelyKey(KnownSection section, const std::wstring& key)
{
    if (section == KnownSection::Device) {
        return Closest(key, std::vector<std::wstring>(std::begin(DEVICE_KEYS), std::end(DEVICE_KEYS)));
    }
    if (HoldsLanguageTexts(section)) {
        const std::wstring code = LikelyLanguageCode(key);
        return code.empty() ? Closest(key, {DEFAULT_TEXT_KEY}) : code;
    }
    return std::wstring();
}
