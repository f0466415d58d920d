#include "app/RunLogText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms = 0)
{
    SYSTEMTIME t = {};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    t.wMilliseconds = ms;
    return t;
}

TEST(RunLogText, FileNameIsTheLocalStartAndTheProcessId)
{
    const struct {
        const char* name;
        SYSTEMTIME time;
        DWORD pid;
        const wchar_t* expected;
    } cases[] = {
        {"padded", At(2026, 1, 2, 3, 4, 5), 7, L"start-20260102-030405-7.log"},
        {"two_digits_each", At(2026, 12, 31, 23, 59, 59), 4294967295u, L"start-20261231-235959-4294967295.log"},
        {"midnight", At(2027, 1, 1, 0, 0, 0), 1234, L"start-20270101-000000-1234.log"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, RunLogFileName(c.time, c.pid)) << c.name;
        EXPECT_TRUE(IsRunLogFileName(c.expected)) << c.name;
    }
}

TEST(RunLogText, OnlyTheLaunchersOwnNamesCount)
{
    const struct {
        const wchar_t* name;
        bool own;
    } cases[] = {
        {L"start-20261217-230501-4242.log", true},
        {L"START-20261217-230501-4242.LOG", true},
        {L"start-20261217-230501-4242.log.txt", false},
        {L"start-20261217-230501-.log", false},
        {L"start-20261217-230501.log", false},
        {L"start-2026121-230501-4242.log", false},
        {L"start-20261217-23050a-4242.log", false},
        {L"start-20261217_230501-4242.log", false},
        {L"xstart-20261217-230501-4242.log", false},
        {L"start-20261217-230501-42x2.log", false},
        {L"notes.log", false},
        {L"start-.log", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.own, IsRunLogFileName(c.name)) << std::string(c.name, c.name + wcslen(c.name));
    }
}

TEST(RunLogText, TheNewestTenStayAndOtherFilesAreNeverRemoved)
{
    std::vector<RunLogFile> files;
    // Eleven runs, found in no particular order, the oldest made first.
    for (int run = 10; run >= 0; --run) {
        files.push_back({RunLogFileName(At(2026, 12, 17, 10, 0, static_cast<WORD>(run)), 100 + run),
                         1000u + static_cast<ULONGLONG>(run)});
    }
    // Older than all of them, but not the launcher's: they stay.
    files.push_back({L"start-notes.log", 1});
    files.push_back({L"start-20261217-095959-1.log.bak", 1});
    EXPECT_EQ(std::vector<std::wstring>{L"start-20261217-100000-100.log"}, RunLogsToRemove(files, 10));

    // Made at the same moment: the name decides.
    const std::vector<RunLogFile> tied = {{L"start-20261217-100001-9.log", 5}, {L"start-20261217-100000-9.log", 5}};
    EXPECT_EQ(std::vector<std::wstring>{L"start-20261217-100000-9.log"}, RunLogsToRemove(tied, 1));
    // Creation before the name: a clock set back makes the newest log's name the oldest.
    const std::vector<RunLogFile> setBack = {{L"start-20261217-100000-9.log", 9}, {L"start-20261217-110000-9.log", 5}};
    EXPECT_EQ(std::vector<std::wstring>{L"start-20261217-110000-9.log"}, RunLogsToRemove(setBack, 1));
    EXPECT_TRUE(RunLogsToRemove(tied, 10).empty());
}

TEST(RunLogText, LinesAreTimeStampedUtf8WithCrlf)
{
    const SYSTEMTIME t = At(2026, 12, 17, 9, 5, 7, 42);
    const struct {
        const char* name;
        std::wstring text;
        std::string expected;
    } cases[] = {
        {"line_break_at_the_end", L"start.exe: the installer ended with exit code 0\n",
         "09:05:07.042 start.exe: the installer ended with exit code 0\r\n"},
        {"no_line_break", L"USB\\VID_0D64&PID_5566\\CAM0001", "09:05:07.042 USB\\VID_0D64&PID_5566\\CAM0001\r\n"},
        {"crlf_and_inner_breaks", L"one\ntwo\r\n", "09:05:07.042 one two\r\n"},
        {"latin", L"E:\\Kamera\\\x00E4\x00F6\x00FC.exe", "09:05:07.042 E:\\Kamera\\\xC3\xA4\xC3\xB6\xC3\xBC.exe\r\n"},
        {"cjk", L"\x65E5\x672C", "09:05:07.042 \xE6\x97\xA5\xE6\x9C\xAC\r\n"},
        {"surrogate_pair", L"\xD83D\xDCF7", "09:05:07.042 \xF0\x9F\x93\xB7\r\n"},
        {"lone_surrogate", std::wstring(1, wchar_t(0xD83D)) + L"x", "09:05:07.042 \xEF\xBF\xBDx\r\n"},
        {"empty", L"", "09:05:07.042 \r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, RunLogLine(t, c.text)) << c.name;
    }
}

TEST(RunLogText, ALogStopsAtItsBoundWithOneLineSayingSo)
{
    const std::size_t notice = 80;
    const struct {
        const char* name;
        std::size_t used;
        std::size_t line;
        bool full;
        LineFate fate;
    } cases[] = {
        {"room_left", 3, 100, false, LineFate::Written},
        {"exactly_room_for_line_and_notice", RUN_LOG_MAX_BYTES - notice - 100, 100, false, LineFate::Written},
        {"one_byte_too_many", RUN_LOG_MAX_BYTES - notice - 99, 100, false, LineFate::Full},
        {"after_the_notice", 10, 10, true, LineFate::Dropped},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.fate, FateOfLine(c.used, c.line, notice, c.full)) << c.name;
    }
}

TEST(RunLogText, NeverOnTheLaunchersOwnDrive)
{
    const struct {
        const wchar_t* folder;
        const wchar_t* program;
        bool same;
    } cases[] = {
        {L"C:\\Users\\u\\AppData\\Local\\Vexmor\\Plurivo Tolva\\Logs", L"E:\\", false},
        {L"e:\\Profiles\\u\\Logs", L"E:\\", true},
        {L"\\\\server\\home\\u\\Logs", L"\\\\SERVER\\HOME\\cam\\", true},
        {L"\\\\server\\home\\u\\Logs", L"\\\\server\\camera\\", false},
        {L"C:\\Logs", L"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.same, IsOnSameDrive(c.folder, c.program)) << std::string(c.folder, c.folder + wcslen(c.folder));
    }
}

} // namespace
