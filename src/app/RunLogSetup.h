#pragma once

#include <string>

// The run's log: one file per run in the user's own folder (RunLogFolder), never on the
// camera's drive; the lines are the support lines that every part of the launcher writes
// through WriteRunLine, written as they come once the file is made.

// Called first in the entry point: the lines written from here on are held for the log.
void HoldRunLines();

// Called once the launcher knows it is the only copy: keeps a log unless the drive's
// configuration turns it off ("Log=0"), its header in this place. The header is collected and
// the lines stay in memory until WriteHeldRunLog, one second at the longest, so that neither
// costs the start of the application anything. A log that cannot be made is said in a
// debugger line, and the run goes on without it.
void OpenRunLog();

// How much is left of the longest hold, in milliseconds, while the lines are held; 0 otherwise.
unsigned long RunLogHoldLeftMs();

// Writes the header in its place, makes the log's file and writes what is held, unless done
// already: called where the run shows the splash or a box, and at its end.
void WriteHeldRunLog();

// The run's last line, with its outcome and exit code, and the log closed. A run that opened
// no log (a second copy) writes nothing.
void EndRunLog(int exitCode);

// The folder of the logs under the user's local application data folder, which Windows gives.
std::wstring RunLogFolder(const std::wstring& localAppData);

// The run's last line.
std::wstring RunEndLine(const std::wstring& outcome, int exitCode);
