#pragma once

#include <string>

// Every line that the launcher writes for the camera maker's support goes through here, so
// that what a debug monitor shows and what is kept of the run never differ. The text is
// written as given: most lines end in a line break, a device identifier has none.
void WriteRunLine(const std::wstring& text);
void WriteRunLine(const wchar_t* text);

// Where the lines go once the entry point has started the run's log (app/RunLog.h), which then
// writes them to the debugger output as well. None at first: the tests and the drive checker
// keep no log, and their lines go to the debugger output alone.
using RunLineSink = void (*)(const wchar_t* text);
void SetRunLineSink(RunLineSink sink);

// What the run did, in a few words, for the run's last line: each step that decides the outcome
// adds its words ("the application was started"), in the order of the run.
void NoteRunOutcome(const wchar_t* words);
// The words noted so far, joined by commas; empty when nothing was noted.
std::wstring RunOutcome();
