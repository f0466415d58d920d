/*
 * Passes each line to the sink if one is set, otherwise to the debugger output, and separately
 * gathers the words that describe the run's outcome.
 */
#include "common/RunLine.h"

#include <windows.h>

#include <atomic>

namespace {

// Set at the start, read by both of the launcher's threads.
std::atomic<RunLineSink> sink{nullptr};
std::wstring outcome;

} // namespace

void WriteRunLine(const std::wstring& text)
{
    WriteRunLine(text.c_str());
}

void WriteRunLine(const wchar_t* text)
{
    // Loaded once, so that the pointer tested is the one called.
    const RunLineSink to = sink.load();
    if (to != nullptr) {
        to(text);
    } else {
        OutputDebugStringW(text);
    }
}

void SetRunLineSink(RunLineSink value)
{
    sink.store(value);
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
