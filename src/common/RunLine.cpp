#include "common/RunLine.h"

#include <windows.h>

void WriteRunLine(const std::wstring& text)
{
    WriteRunLine(text.c_str());
}

void WriteRunLine(const wchar_t* text)
{
    OutputDebugStringW(text);
}
