/*
 * Turns a Windows language abbreviation into the launcher's code by searching a fixed table from
 * its top, and words the run line for the abbreviation.
 */
#include "config/LanguageTable.h"

const wchar_t* const FALLBACK_LANGUAGE = L"EN";

// The rows must number exactly LANGUAGE_TABLE_ROWS: the compiler refuses more, but with fewer the
// rest hold null pointers, which the comparison in LanguageCodeFor cannot take. Look codes up here
// before using them elsewhere: CHS gives CS, while CSY gives CZ.
const LanguageRow LANGUAGE_TABLE[LANGUAGE_TABLE_ROWS] = {
    {L"NLD", L"NL"}, {L"FRA", L"FR"}, {L"DEU", L"DE"}, {L"ITA", L"IT"},
    {L"PLK", L"PL"}, {L"HUN", L"HU"}, {L"CSY", L"CZ"}, {L"SKY", L"SK"},
    {L"SVE", L"SV"}, {L"DAN", L"DA"}, {L"NON", L"NO"}, {L"NOR", L"NO"},
    {L"FIN", L"FI"}, {L"ENU", L"EN"}, {L"CHT", L"CT"}, {L"ZHH", L"CT"},
    {L"TRK", L"TR"}, {L"JPN", L"JA"}, {L"RUS", L"RU"}, {L"ROM", L"RO"},
    {L"BGR", L"BG"}, {L"ELL", L"EL"}, {L"ESN", L"ES"}, {L"ESP", L"ES"},
    {L"PTB", L"BR"}, {L"CHS", L"CS"}, {L"KOR", L"KO"}, {L"PTG", L"PT"},
    {L"HEB", L"HE"}, {L"THA", L"TH"}, {L"UKR", L"UK"}, {L"ENG", L"GB"},
    {L"ARE", L"AR"}, {L"ARA", L"AR"}, {L"ARG", L"AR"}, {L"ARH", L"AR"},
    {L"ARI", L"AR"}, {L"ARJ", L"AR"}, {L"ARK", L"AR"}, {L"ARB", L"AR"},
    {L"ARL", L"AR"}, {L"ARM", L"AR"}, {L"ARO", L"AR"}, {L"ARQ", L"AR"},
    {L"ARS", L"AR"}, {L"ART", L"AR"}, {L"ARU", L"AR"}, {L"ARY", L"AR"},
};

std::wstring LanguageCodeFor(const std::wstring& abbreviation)
{
    // A shorter text is taken whole, so an empty one or "EN" equals no row and gets the fallback.
    const std::wstring firstThree = abbreviation.substr(0, 3);
    for (const LanguageRow& row : LANGUAGE_TABLE) {
        if (firstThree == row.abbreviation) {
            return row.code;
        }
    }
    return FALLBACK_LANGUAGE;
}

std::wstring LanguageDebugLine(const std::wstring& abbreviation)
{
    return L"__GetCurrentLanguage = " + abbreviation + L" \n";
}
