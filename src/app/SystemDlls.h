#pragma once

// The launcher runs from a removable drive onto which anyone may have written DLLs named
// like system DLLs. It imports statically only DLLs that Windows takes from its own folder
// on every version from XP on (kernel32, user32, gdi32, advapi32 and msvcrt: known DLLs
// and their dependencies). The functions of ole32, shell32 and setupapi are bound at their
// first call instead, from those DLLs as they lie in the system folder; the call sites
// call them by their own names as ever (see the table in SystemDlls.cpp).

// Called first in the entry point: later loads by bare name, including those that system
// DLLs make on their own, search the system folder only. Where Windows cannot restrict the
// search (before SetDefaultDllDirectories came with an update to Windows 7), and on Windows
// Vista, the DLLs that the shell and OLE load on demand are loaded from the system folder
// beforehand instead.
void RestrictDllSearchToSystemFolder();

// Windows XP registers the controls of Common Controls 6, which the manifest asks for and
// message boxes then use, only once that DLL is loaded, which nothing else of the launcher does
// there: without it a box would not show at all. Later Windows load it when a box needs it.
void LoadCommonControlsOnWindowsXp();
