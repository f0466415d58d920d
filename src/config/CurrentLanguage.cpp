/*
 * Asks Windows for the abbreviation of the user's interface language and has LanguageCodeFor turn
 * it into a code; a failed query writes no run line.
 */
#include "config/CurrentLanguage.h"

#include "common/RunLine.h"
#include "config/LanguageTable.h"

#include <windows.h>

std::wstring GetCurrentLanguage()
{
    wchar_t abbreviation[6] = {};
    const LCID locale = GetUserDefaultUILanguage();
    if (GetLocaleInfoW(locale, LOCALE_SABBREVLANGNAME, abbreviation, 6) == 0) {
        return FALLBACK_LANGUAGE;
    }
    abbreviation[5] = L'\0';
    WriteRunLine(LanguageDebugLine(abbreviation));
    return LanguageCodeFor(abbreviation);
}
