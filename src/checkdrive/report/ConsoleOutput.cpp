#include "checkdrive/report/ConsoleOutput.h"

#include <algorithm>
#include <string>

namespace {

// Console writes of very long texts fail on older systems.
const DWORD CONSOLE_CHUNK = 8192;

} // namespace

ConsoleOutput::ConsoleOutput() : output(GetStdHandle(STD_OUTPUT_HANDLE)), isConsole(false)
{
    DWORD mode = 0;
    isConsole = output != nullptr && output != INVALID_HANDLE_VALUE && GetConsoleMode(output, &mode);
}

void ConsoleOutput::WriteLine(const std::wstring& line) const
{
    const std::wstring text = line + L"\r\n";
    if (!isConsole) {
        WriteUtf8(text);
        return;
    }
    for (std::size_t done = 0; done < text.size();) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(CONSOLE_CHUNK, text.size() - done));
        if (!WriteConsoleW(output, text.data() + done, chunk, &written, nullptr) || written == 0) {
            return;
        }
        done += written;
    }
}

void ConsoleOutput::WriteUtf8(const std::wstring& text) const
{
    if (output == nullptr || output == INVALID_HANDLE_VALUE) {
        return;
    }
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    if (length <= 0) {
        return;
    }
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], length, nullptr, nullptr);
    for (std::size_t done = 0; done < bytes.size();) {
        DWORD written = 0;
        if (!WriteFile(output, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr) ||
            written == 0) {
            return;
        }
        done += written;
    }
}
