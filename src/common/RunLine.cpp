#include "common/RunLine.h"

#include <windows.h>

namespace {

RunLineSink sink = nullptr;
std::wstring outcome;

} // namespace

void WriteRunLine(const std::wstring& text)
{
    WriteRunLine(text.c_str());
}

void WriteRunLine(const wchar_t* text)
{
    OutputDebugStringW(text);
    if (sink != nullptr) {
        sink(text);
    }
}

void SetRunLineSink(RunLineSink value)
{
    sink = value;
}

void NoteRunOutcome(const wchar_t* words)
{
    if (!outcome.empty()) {
        outcome += L", ";
    }
    outcome += words;
}

std::wstring RunOutcome()
{
    return outcome;
}
