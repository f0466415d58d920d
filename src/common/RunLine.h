#pragma once

#include <string>

// Every line that the launcher writes for the camera maker's support goes through here, so
// that what a debug monitor shows and what is kept of the run never differ. The text is
// written as given: most lines end in a line break, a device identifier has none.
void WriteRunLine(const std::wstring& text);
void WriteRunLine(const wchar_t* text);
