#pragma once

#include <string>

// The two-letter code of the user's interface language, "EN" when it cannot be told.
std::wstring GetCurrentLanguage();
