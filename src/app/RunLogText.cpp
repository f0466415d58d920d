#include "app/RunLogText.h"

#include "common/TextRules.h"

#include <algorithm>

const wchar_t* const RUN_LOG_FULL_TEXT = L"start.exe: the log is full (64 KiB): the run's further lines are dropped";

namespace {

// Written out by hand: the runtime's formatting would add imports to the launcher.
void AppendDigits(std::wstring& text, unsigned value, int width)
{
    std::wstring digits;
    do {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + value % 10));
        value /= 10;
    } while (value != 0);
    if (static_cast<int>(digits.size()) < width) {
        text.append(static_cast<std::size_t>(width) - digits.size(), L'0');
    }
    text += digits;
}

bool IsDigits(const std::wstring& text, std::size_t from, std::size_t count)
{
    if (from + count > text.size() || count == 0) {
        return false;
    }
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
                       text.begin() + static_cast<std::ptrdiff_t>(from + count),
                       [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// "E:", or "\\server\share" of a network path, in lower case; empty when neither.
std::wstring DriveOf(const std::wstring& path)
{
    if (path.size() >= 2 && path[1] == L':') {
        return LoweredAscii(path.substr(0, 2));
    }
    if (path.size() > 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
        std::size_t end = path.find_first_of(L"\\/", 2);
        if (end != std::wstring::npos) {
            end = path.find_first_of(L"\\/", end + 1);
        }
        return LoweredAscii(path.substr(0, end));
    }
    return std::wstring();
}

} // namespace

std::wstring RunLogFileName(const SYSTEMTIME& t, DWORD processId)
{
    std::wstring name = L"start-";
    AppendDigits(name, t.wYear, 4);
    AppendDigits(name, t.wMonth, 2);
    AppendDigits(name, t.wDay, 2);
    name += L'-';
    AppendDigits(name, t.wHour, 2);
    AppendDigits(name, t.wMinute, 2);
    AppendDigits(name, t.wSecond, 2);
    name += L'-';
    AppendDigits(name, processId, 1);
    return name + L".log";
}

bool IsRunLogFileName(const std::wstring& name)
{
    const std::wstring lowered = LoweredAscii(name);
    const std::wstring prefix = L"start-";
    const std::wstring suffix = L".log";
    // start- 8 digits - 6 digits - at least one digit .log
    const std::size_t pidStart = prefix.size() + 8 + 1 + 6 + 1;
    return lowered.size() > pidStart + suffix.size() && lowered.compare(0, prefix.size(), prefix) == 0 &&
           IsDigits(lowered, prefix.size(), 8) && lowered[prefix.size() + 8] == L'-' &&
           IsDigits(lowered, prefix.size() + 9, 6) && lowered[pidStart - 1] == L'-' &&
           IsDigits(lowered, pidStart, lowered.size() - suffix.size() - pidStart) &&
           lowered.compare(lowered.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string Utf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned long c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<unsigned long>(text[++i]) - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string RunLogLine(const SYSTEMTIME& t, const std::wstring& text)
{
    std::wstring line;
    AppendDigits(line, t.wHour, 2);
    line += L':';
    AppendDigits(line, t.wMinute, 2);
    line += L':';
    AppendDigits(line, t.wSecond, 2);
    line += L'.';
    AppendDigits(line, t.wMilliseconds, 3);
    line += L' ';
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == L'\n' || text[end - 1] == L'\r')) {
        --end;
    }
    for (std::size_t i = 0; i < end; ++i) {
        line += text[i] == L'\n' || text[i] == L'\r' ? L' ' : text[i];
    }
    return Utf8(line) + "\r\n";
}

LineFate FateOfLine(std::size_t usedBytes, std::size_t lineBytes, std::size_t noticeBytes, bool full)
{
    if (full) {
        return LineFate::Dropped;
    }
    return usedBytes + lineBytes + noticeBytes <= RUN_LOG_MAX_BYTES ? LineFate::Written : LineFate::Full;
}

std::vector<std::wstring> RunLogsToRemove(std::vector<RunLogFile> files, std::size_t kept)
{
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const RunLogFile& file) { return !IsRunLogFileName(file.name); }),
                files.end());
    std::sort(files.begin(), files.end(), [](const RunLogFile& a, const RunLogFile& b) {
        return a.created != b.created ? a.created < b.created : a.name < b.name;
    });
    std::vector<std::wstring> removed;
    for (std::size_t i = 0; i + kept < files.size(); ++i) {
        removed.push_back(files[i].name);
    }
    return removed;
}

bool IsOnSameDrive(const std::wstring& folder, const std::wstring& programFolder)
{
    const std::wstring drive = DriveOf(folder);
    return !drive.empty() && drive == DriveOf(programFolder);
}
