#pragma once

// The checker's exit code when it could not finish: a crash, an exception that nothing caught, a
// check that failed on the way. 0, 1 and 2 are the verdicts of a whole check (Finding.h).
inline constexpr int EXIT_NOT_FINISHED = 3;

// The line that ends a one-value answer (--app-name, --vid-pid, --installer-path), as the
// closing line ends a report: a checker that crashed never wrote it, whatever its exit code.
inline constexpr const wchar_t* ANSWER_END = L"checkdrive: done";

// Makes every crash of the checker's process end it at once with EXIT_NOT_FINISHED and a line on
// standard error, without Wine's debugger or Windows' error box: under Wine a crashed checker
// exited 0 in 3 runs of 10, its output only the debugger's dump. Called first.
void EndOnCrash();

// The test seam, a place where a reader of Windows' or the checker itself could fail: with
// TOLVA_CHECKDRIVE_FAULT set to the place's name in its environment, the checker fails there as
// the name says. "end" (just before an answer or a report ends) and "package-crash" fault:
// they write through a null pointer. "package-memory" takes memory until it is stopped,
// "package-hang" keeps the processor busy for good, "package-wait" waits for good. The package's
// are called in the child that reads a package.
void FaultWhenAsked(const wchar_t* place);
