#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Every line that the launcher writes for the camera maker's support goes through here, so
// that what a debug monitor shows and what is kept of the run never differ. The text is
// written as given: most lines end in a line break, a device identifier has none.
void WriteRunLine(const std::wstring& text);
void WriteRunLine(const wchar_t* text);

// Where each line goes besides the debugger output, with the time it was written: the run's
// log, once the entry point has started one (app/RunLogSetup.h). None at first: the tests and
// the drive checker keep none. Lines reach it one at a time, in the order of their times.
using RunLineSink = void (*)(const SYSTEMTIME& time, const wchar_t* text);
void SetRunLineSink(RunLineSink sink);

// The run's head (its log's header) belongs here, but costs time to collect that the start of
// the application should not wait for: the lines written from here on wait, for the debugger
// output as for the sink, until WriteRunHead.
void HoldForRunHead();
// Writes the head's lines in the place of HoldForRunHead, with its time, then the lines that
// waited, each with its own time: both outputs read as if the head had been written there.
// Nothing is held afterwards; without HoldForRunHead, the head is written as it comes.
void WriteRunHead(const std::vector<std::wstring>& lines);

// What the run did, in a few words, for the run's last line: each step that decides the outcome
// adds its words ("the application was started"), in the order of the run.
void NoteRunOutcome(const wchar_t* words);
// The words noted so far, joined by commas; empty when nothing was noted.
std::wstring RunOutcome();
