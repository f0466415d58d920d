/*
 * Checks the table that turns a three-letter language abbreviation into the launcher's two-letter
 * code, and the lookup on top of it. A second copy of the rows is compared with the table by
 * position and then fed through the lookup, so a changed, moved or dropped row shows up. Inputs
 * outside the table must end at EN.
 */
#include "config/LanguageTable.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Serves both as a table row and as a lookup case, where the abbreviation may have any length.
struct LanguageCase {
    const wchar_t* abbreviation;
    const wchar_t* code;
};

// Every row of the table, in its order, plus what the lookup must do beyond it.
const LanguageCase EXPECTED_ROWS[] = {
    {L"NLD", L"NL"}, {L"FRA", L"FR"}, {L"DEU", L"DE"}, {L"ITA", L"IT"}, {L"PLK", L"PL"}, {L"HUN", L"HU"},
    {L"CSY", L"CZ"}, {L"SKY", L"SK"}, {L"SVE", L"SV"}, {L"DAN", L"DA"}, {L"NON", L"NO"}, {L"NOR", L"NO"},
    {L"FIN", L"FI"}, {L"ENU", L"EN"}, {L"CHT", L"CT"}, {L"ZHH", L"CT"}, {L"TRK", L"TR"}, {L"JPN", L"JA"},
    {L"RUS", L"RU"}, {L"ROM", L"RO"}, {L"BGR", L"BG"}, {L"ELL", L"EL"}, {L"ESN", L"ES"}, {L"ESP", L"ES"},
    {L"PTB", L"BR"}, {L"CHS", L"CS"}, {L"KOR", L"KO"}, {L"PTG", L"PT"}, {L"HEB", L"HE"}, {L"THA", L"TH"},
    {L"UKR", L"UK"}, {L"ENG", L"GB"}, {L"ARE", L"AR"}, {L"ARA", L"AR"}, {L"ARG", L"AR"}, {L"ARH", L"AR"},
    {L"ARI", L"AR"}, {L"ARJ", L"AR"}, {L"ARK", L"AR"}, {L"ARB", L"AR"}, {L"ARL", L"AR"}, {L"ARM", L"AR"},
    {L"ARO", L"AR"}, {L"ARQ", L"AR"}, {L"ARS", L"AR"}, {L"ART", L"AR"}, {L"ARU", L"AR"}, {L"ARY", L"AR"},
};

TEST(LanguageTable, HoldsEveryRowInOrder)
{
    // Must stop the test on a mismatch, because the loop indexes both arrays with the one count.
    ASSERT_EQ(std::size(EXPECTED_ROWS), LANGUAGE_TABLE_ROWS);
    std::set<std::wstring> abbreviations;
    for (std::size_t i = 0; i < LANGUAGE_TABLE_ROWS; ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i + 1);
        EXPECT_STREQ(EXPECTED_ROWS[i].abbreviation, LANGUAGE_TABLE[i].abbreviation);
        EXPECT_STREQ(EXPECTED_ROWS[i].code, LANGUAGE_TABLE[i].code);
        // A repeated abbreviation would leave the set smaller than the table.
        abbreviations.insert(LANGUAGE_TABLE[i].abbreviation);
    }
    EXPECT_EQ(LANGUAGE_TABLE_ROWS, abbreviations.size()) << "abbreviations must all differ";
}

TEST(LanguageTable, EveryRowLooksUpItsCode)
{
    std::set<std::wstring> codes;
    for (const LanguageCase& row : EXPECTED_ROWS) {
        EXPECT_EQ(row.code, LanguageCodeFor(row.abbreviation)) << "abbreviation " << testing::PrintToString(row.abbreviation);
        codes.insert(row.code);
    }
    // 48 rows give 30 codes: sixteen rows share AR, and NO, CT and ES have two each, so 15 + 3
    // rows add no new code.
    EXPECT_EQ(30u, codes.size());
}

TEST(LanguageTable, LookupBeyondTheTable)
{
    const LanguageCase cases[] = {
        {L"XYZ", L"EN"},    // unknown abbreviation
        {L"deu", L"EN"},    // the comparison is case-sensitive
        {L"Deu", L"EN"},
        {L"DEUX", L"DE"},   // only the first three letters count
        {L"PTBRA", L"BR"},
        {L"ENGL", L"GB"},
        {L"DE", L"EN"},     // shorter than a row
        {L"", L"EN"},
    };
    for (const LanguageCase& c : cases) {
        EXPECT_EQ(c.code, LanguageCodeFor(c.abbreviation)) << "abbreviation " << testing::PrintToString(c.abbreviation);
    }
}

// The lookup uses three letters, but the line keeps all five of PTBRA. The space before the line
// break is part of the text.
TEST(LanguageTable, DebugLineShowsTheWholeAbbreviation)
{
    EXPECT_EQ(L"__GetCurrentLanguage = ENU \n", LanguageDebugLine(L"ENU"));
    EXPECT_EQ(L"__GetCurrentLanguage = PTBRA \n", LanguageDebugLine(L"PTBRA"));
}

} // namespace
