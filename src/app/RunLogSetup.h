#pragma once

#include <string>

// The run's log: one file per run in the user's own folder (RunLogFolder), never on the
// camera's drive; the lines are the support lines that every part of the launcher writes
// through WriteRunLine, written as they come.

// Called first in the entry point: the lines written from here on are held for the log.
void HoldRunLines();

// Called once the launcher knows it is the only copy: opens the log, unless the drive's
// configuration turns it off ("Log=0"), writes what was held and the header. A log that cannot
// be made is said in a debugger line, and the run goes on without it.
void OpenRunLog();

// The run's last line, with its outcome and exit code, and the log closed. A run that opened
// no log (a second copy) writes nothing.
void EndRunLog(int exitCode);

// The folder of the logs under the user's local application data folder, which Windows gives.
std::wstring RunLogFolder(const std::wstring& localAppData);

// The run's last line.
std::wstring RunEndLine(const std::wstring& outcome, int exitCode);
