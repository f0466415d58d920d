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

} // namespace

KnownSection SectionNamed(const std::wstring& name)
{
    if (EqualsIgnoringAsciiCase(name, SectionName(KnownSection::Device))) {
        return KnownSection::Device;
    }
    if (EqualsIgnoringAsciiCase(name, SectionName(KnownSection::DeviceError))) {
        return KnownSection::DeviceError;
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
    case KnownSection::None:
        break;
    }
    return L"";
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
    case KnownSection::DeviceError: {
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
    return Closest(name, {SectionName(KnownSection::Device), SectionName(KnownSection::DeviceError)});
}

std::wstring LikelyKey(KnownSection section, const std::wstring& key)
{
    if (section == KnownSection::Device) {
        return Closest(key, std::vector<std::wstring>(std::begin(DEVICE_KEYS), std::end(DEVICE_KEYS)));
    }
    if (section == KnownSection::DeviceError) {
        return Closest(key, {DEFAULT_TEXT_KEY});
    }
    return std::wstring();
}
