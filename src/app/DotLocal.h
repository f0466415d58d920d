#pragma once

#include <string>

// The exit code of a launcher that found a redirection folder beside it and did nothing.
const int DOT_LOCAL_EXIT_CODE = 4;

// Windows' loader takes a side-by-side assembly's DLL (Common Controls 6, which the manifest
// asks for) from a folder named after the program with ".local" when that folder holds the
// assembly's own folder: whoever can write the camera's drive could put a DLL of theirs into
// the launcher at its first box. Its path when a file or folder of that name lies beside the
// launcher, else empty. Asks only kernel32, which loads nothing.
std::wstring FindDotLocal();

// The line for support that names it.
std::wstring DotLocalLine(const std::wstring& path);
