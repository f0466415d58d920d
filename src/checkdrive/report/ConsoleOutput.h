#pragma once

#include <windows.h>

#include <string>

// Writes lines to standard output: wide text to a console, UTF-8 to a pipe or a file.
class ConsoleOutput {
public:
    ConsoleOutput();

    void WriteLine(const std::wstring& line) const;

private:
    void WriteUtf8(const std::wstring& text) const;

    // Standard output belongs to the process, not to this object: it is never closed here.
    HANDLE output;
    bool isConsole;
};
