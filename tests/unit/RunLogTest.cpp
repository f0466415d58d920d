#include "DebugOutputCapture.h"
#include "ScratchFolder.h"
#include "SeamReplaced.h"
#include "StandInProgram.h"

#include "app/RunLog.h"
#include "app/RunLogText.h"
#include "common/ModuleInstance.h"
#include "common/RunLine.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The file's lines without their time stamps; the byte order mark first, each line ending in CRLF.
std::vector<std::string> LogTexts(const std::string& bytes)
{
    // A stamp such as 10:00:01.250 takes 12 characters and one separator follows, so the text
    // starts at position 13. The colon at 2 and the point at 8 are checked to notice a changed
    // stamp before its length is relied on.
    std::vector<std::string> texts;
    EXPECT_EQ(0u, bytes.compare(0, 3, RUN_LOG_BOM)) << "byte order mark";
    std::size_t at = 3;
    while (at < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", at);
        EXPECT_NE(std::string::npos, end) << "a line without CRLF";
        // Without this exit the search would go on from npos + 2, which wraps round to 1, and the
        // loop would read the same bytes again without end.
        if (end == std::string::npos) {
            break;
        }
        const std::string line = bytes.substr(at, end - at);
        EXPECT_EQ(std::string::npos, line.find('\n')) << line;
        EXPECT_GT(line.size(), 12u) << line;
        EXPECT_EQ(':', line[2]) << line;
        EXPECT_EQ('.', line[8]) << line;
        texts.push_back(line.substr(13));
        at = end + 2;
    }
    return texts;
}

// Returns files and folders alike, without the two dot entries. A folder that does not exist gives
// an empty list, which the tests use as "no log yet". The names are sorted because the search
// promises no order of its own.
std::vector<std::wstring> FilesIn(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (std::wstring(found.cFileName) != L"." && std::wstring(found.cFileName) != L"..") {
                names.push_back(found.cFileName);
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Milliseconds since midnight of each line's time stamp.
std::vector<long> LogTimes(const std::string& bytes)
{
    std::vector<long> times;
    // Starts behind the three bytes of the byte order mark and jumps from line end to line end;
    // after the last CRLF fewer than 12 bytes remain and the loop stops. The stamp 10:00:01.250
    // becomes 36001250. No date is read, so the values give an order only within one day.
    for (std::size_t at = 3; at + 12 <= bytes.size(); at = bytes.find("\r\n", at) + 2) {
        const int hours = std::stoi(bytes.substr(at, 2));
        const int minutes = std::stoi(bytes.substr(at + 3, 2));
        const int seconds = std::stoi(bytes.substr(at + 6, 2));
        times.push_back(((hours * 60L + minutes) * 60 + seconds) * 1000 + std::stoi(bytes.substr(at + 9, 3)));
    }
    return times;
}

// Times that differ in their second alone, so that file names made from them are distinct and
// follow one another in time.
SYSTEMTIME Second(WORD second)
{
    SYSTEMTIME t = {};
    t.wYear = 2026;
    t.wMonth = 12;
    t.wDay = 17;
    t.wHour = 10;
    t.wSecond = second;
    return t;
}

TEST(RunLog, HeldLinesFirstThenEachLineAsItComesInUtf8)
{
    const ScratchFolder scratch;
    // Made with the folders above it; a user's name need not be ASCII.
    const std::wstring folder = scratch.Path() + L"\\J\x00FCrgen \x65E5\x672C\\Vexmor\\Logs";
    RunLog log;
    EXPECT_EQ(0u, log.Add(L"start.exe cannot bind X from y.dll in the system folder\n"));
    EXPECT_EQ(L"", log.Open(folder, L"start-20261217-100000-1.log"));
    const std::wstring path = folder + L"\\start-20261217-100000-1.log";
    EXPECT_EQ((std::vector<std::string>{"start.exe cannot bind X from y.dll in the system folder"}),
              LogTexts(ReadFileBytes(path)));

    EXPECT_EQ(0u, log.Add(L"USB\\VID_0D64&PID_5566\\CAM\x00C4\x00D6"));
    // Written at once, not when the log closes: a run ended from outside leaves it.
    EXPECT_EQ((std::vector<std::string>{"start.exe cannot bind X from y.dll in the system folder",
                                        "USB\\VID_0D64&PID_5566\\CAM\xC3\x84\xC3\x96"}),
              LogTexts(ReadFileBytes(path)));
    log.Close();
    EXPECT_EQ(0u, log.Add(L"after the end\n"));
    EXPECT_EQ(2u, LogTexts(ReadFileBytes(path)).size());
}

TEST(RunLog, ElevenRunsLeaveTheNewestTenAndOtherFilesAlone)
{
    const ScratchFolder scratch;
    const std::wstring folder = scratch.Path() + L"\\Logs";
    ASSERT_EQ(0u, MakeFolders(folder));
    const std::vector<std::wstring> others = {L"notes.txt", L"start-notes.log", L"start-20200101-000000-1.log.txt"};
    for (const std::wstring& name : others) {
        scratch.Write(L"Logs\\" + name, "kept");
    }
    std::vector<std::wstring> runs;
    for (WORD run = 1; run <= 11; ++run) {
        runs.push_back(RunLogFileName(Second(run), 4000 + run));
        RunLog log;
        ASSERT_EQ(L"", log.Open(folder, runs.back())) << run;
        log.Add(L"run\n");
        // Each log is made after the one before it.
        Sleep(20);
    }
    std::vector<std::wstring> expected(runs.begin() + 1, runs.end());
    expected.insert(expected.end(), others.begin(), others.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, FilesIn(folder));
}

TEST(RunLog, StopsAt64KiBWithOneLineSayingSo)
{
    const ScratchFolder scratch;
    RunLog log;
    ASSERT_EQ(L"", log.Open(scratch.Path(), L"start-20261217-100000-2.log"));
    const std::wstring line(200, L'\x00E9');
    for (int i = 0; i < 400; ++i) {
        log.Add(line);
    }
    const std::string bytes = ReadFileBytes(scratch.File(L"start-20261217-100000-2.log"));
    EXPECT_LE(bytes.size(), RUN_LOG_MAX_BYTES);
    EXPECT_GT(bytes.size(), RUN_LOG_MAX_BYTES - 500);
    const std::vector<std::string> texts = LogTexts(bytes);
    ASSERT_FALSE(texts.empty());
    const std::string full = "start.exe: the log is full (64 KiB): the run's further lines are dropped";
    EXPECT_EQ(full, texts.back());
    EXPECT_EQ(1, std::count(texts.begin(), texts.end(), full));
    log.Add(L"short\n");
    EXPECT_EQ(bytes, ReadFileBytes(scratch.File(L"start-20261217-100000-2.log")));
}

TEST(RunLog, AFolderThatCannotBeMadeOrAFileThatCannotBeWrittenGivesUpTheLogAlone)
{
    const ScratchFolder scratch;
    scratch.Write(L"Logs", "a file where the folder would be");
    ASSERT_EQ(0u, MakeFolders(scratch.File(L"taken\\start-20261217-100000-3.log")));
    const struct {
        const char* name;
        std::wstring folder;
        std::wstring reason;
    } cases[] = {
        {"folder_is_a_file", scratch.File(L"Logs"),
         L"the folder " + scratch.File(L"Logs") + L" cannot be made, error 183"},
        {"folder_below_a_file", scratch.File(L"Logs\\Deeper"), L"the folder " + scratch.File(L"Logs\\Deeper")},
        {"file_name_taken_by_a_folder", scratch.File(L"taken"),
         L"the file " + scratch.File(L"taken\\start-20261217-100000-3.log") + L" cannot be made, error"},
    };
    for (const auto& c : cases) {
        RunLog log;
        log.Add(L"held\n");
        const std::wstring reason = log.Open(c.folder, L"start-20261217-100000-3.log");
        EXPECT_EQ(0u, reason.find(c.reason)) << c.name << ": " << std::string(reason.begin(), reason.end());
        EXPECT_EQ(0u, log.Add(L"later\n")) << c.name;
    }
    EXPECT_EQ((std::vector<std::wstring>{L"Logs", L"taken"}), FilesIn(scratch.Path()));
    EXPECT_EQ((std::vector<std::wstring>{L"start-20261217-100000-3.log"}), FilesIn(scratch.File(L"taken")));
}

BOOL WINAPI WriteToAFullDisk(HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED)
{
    *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

// A disk that fills up: when the held lines are written, the log is given up with the reason;
// later, the log stops there, says so in the debugger output alone, and the run goes on.
TEST(RunLog, AWriteThatFailsEndsTheLogAndTheDebuggerOutputSaysSo)
{
    const ScratchFolder scratch;
    {
        RunLog log;
        log.Add(L"held\n");
        const SeamReplaced<decltype(WriteFileForLog)> full(WriteFileForLog, WriteToAFullDisk);
        const std::wstring reason = log.Open(scratch.Path(), L"start-20261217-100000-4.log");
        EXPECT_EQ(L"the file " + scratch.File(L"start-20261217-100000-4.log") + L" cannot be written, error 112", reason)
            << std::string(reason.begin(), reason.end());
        EXPECT_EQ(0u, log.Add(L"later\n"));
    }
    DebugOutputCapture capture;
    RunLog log;
    ASSERT_EQ(L"", log.Open(scratch.Path(), L"start-20261217-100000-5.log"));
    EXPECT_EQ(0u, log.Add(L"written\n"));
    {
        const SeamReplaced<decltype(WriteFileForLog)> full(WriteFileForLog, WriteToAFullDisk);
        EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), log.Add(L"the disk is full\n"));
    }
    EXPECT_EQ(0u, log.Add(L"the run goes on\n"));
    EXPECT_EQ((std::vector<std::string>{"written"}), LogTexts(ReadFileBytes(scratch.File(L"start-20261217-100000-5.log"))));
    std::vector<std::string> lines;
    for (int i = 0; i < 100 && lines.size() < 4; ++i) {
        Sleep(20);
        lines = capture.Lines();
    }
    EXPECT_EQ((std::vector<std::string>{"written\n", "the disk is full\n",
                                        "start.exe: the log of this run stops here: writing failed, error 112\n",
                                        "the run goes on\n"}),
              lines);
}

// The run's log as the entry point opens it, for a launcher in a folder beside the tests: on
// another drive than the user's folder, as a camera's drive is.
class ProcessLogTest : public testing::Test {
protected:
    // The process number in the folder's name keeps test programs running side by side apart. The
    // copy is loaded, and the module handle set to it, so that the code tested takes the copy's
    // folder as the launcher's and reads the configuration there.
    void SetUp() override
    {
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        const std::wstring tests = self;
        launcherFolder = tests.substr(0, tests.find_last_of(L'\\')) + L"\\runlog-" + std::to_wstring(GetCurrentProcessId());
        ASSERT_EQ(0u, MakeFolders(launcherFolder));
        CopyFileW((tests.substr(0, tests.find_last_of(L'\\')) + L"\\standin.exe").c_str(),
                  (launcherFolder + L"\\start.exe").c_str(), FALSE);
        module = LoadLibraryW((launcherFolder + L"\\start.exe").c_str());
        ASSERT_NE(nullptr, module);
        ModuleInstance = module;
        wchar_t local[MAX_PATH] = {};
        ASSERT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local));
        logs = RunLogFolder(local);
    }
    // The order matters: the handle goes back to the test program before the module it named is
    // unloaded, a loaded program file cannot be deleted, and a folder can be removed only when it
    // is empty. The line sink is cleared last, so no later test writes into this one's log.
    void TearDown() override
    {
        ModuleInstance = GetModuleHandleW(nullptr);
        FreeLibrary(module);
        DeleteFileW((launcherFolder + L"\\start.exe").c_str());
        DeleteFileW((launcherFolder + L"\\TolvaDevice.Inf").c_str());
        RemoveDirectoryW(launcherFolder.c_str());
        SetRunLineSink(nullptr);
    }
    // Writes the [Device] section as UTF-16 with its byte order mark and replaces the former file.
    // Keys left out are those the test expects to see with their defaults. The file is opened
    // without sharing, so it has to be closed before the run reads it.
    void Configure(const std::wstring& device)
    {
        const std::wstring text = L"\xFEFF[Device]\r\n" + device;
        HANDLE file = CreateFileW((launcherFolder + L"\\TolvaDevice.Inf").c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
        CloseHandle(file);
    }
    // This process's logs in the user's folder.
    std::vector<std::wstring> OwnLogs() const
    {
        // The hyphen belongs to the tail, so for process 4001 a log of process 14001 does not
        // match. The size is compared first because the subtraction would otherwise wrap for a
        // shorter name.
        const std::wstring tail = L"-" + std::to_wstring(GetCurrentProcessId()) + L".log";
        std::vector<std::wstring> own;
        for (const std::wstring& name : FilesIn(logs)) {
            if (IsRunLogFileName(name) && name.size() > tail.size() &&
                name.compare(name.size() - tail.size(), tail.size(), tail) == 0) {
                own.push_back(logs + L"\\" + name);
            }
        }
        return own;
    }
    // Asks up to 100 times, 20 ms apart, for a line that begins with the given text, as the
    // debugger output may arrive later than it was written. After about two seconds it returns
    // what there is and leaves the failure to the caller's checks.
    static std::vector<std::string> Lines(DebugOutputCapture& capture, const std::string& end)
    {
        for (int i = 0; i < 100; ++i) {
            const auto lines = capture.Lines();
            if (std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(end) == 0; })) {
                return lines;
            }
            Sleep(20);
        }
        return capture.Lines();
    }

    std::wstring launcherFolder;
    std::wstring logs;
    HMODULE module = nullptr;
};

TEST_F(ProcessLogTest, AWholeRunsLogAndTheRunsThatKeepNone)
{
    for (const std::wstring& log : OwnLogs()) {
        DeleteFileW(log.c_str());
    }
    {
        Configure(L"Force=0\r\nPID=5567\r\n");
        DebugOutputCapture capture;
        HoldRunLines();
        WriteRunLine(L"before the log\n");
        OpenRunLog();
        WriteRunLine(L"a decision\n");
        NoteRunOutcome(L"the application was started");
        EndRunLog(0);
        WriteRunLine(L"after the end\n");
        const std::vector<std::wstring> own = OwnLogs();
        ASSERT_EQ(1u, own.size());
        const std::vector<std::string> texts = LogTexts(ReadFileBytes(own[0]));
        ASSERT_GE(texts.size(), 12u);
        EXPECT_EQ("before the log", texts.front());
        EXPECT_EQ(0u, texts[1].find("start.exe: version ")) << texts[1];
        const std::string folder(launcherFolder.begin(), launcherFolder.end());
        EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "start.exe: configuration " + folder +
                                                                          "\\TolvaDevice.Inf"));
        EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "start.exe: configuration Force=0"));
        EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "start.exe: configuration VID=0D64 (default)"));
        EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "start.exe: configuration PID=5567"));
        EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "start.exe: configuration Log=1 (default)"));
        EXPECT_EQ("a decision", texts[texts.size() - 2]);
        EXPECT_EQ("start.exe: the run ends: the application was started; exit code 0", texts.back());
        // The debugger output says the same, line for line.
        const auto lines = Lines(capture, "after the end");
        std::vector<std::string> said;
        for (const std::string& line : lines) {
            said.push_back(line.substr(0, line.find_last_not_of("\r\n") + 1));
        }
        said.pop_back();
        EXPECT_EQ(texts, said);
        DeleteFileW(own[0].c_str());
    }
    // The run goes on without a log, and a debugger line says why.
    const struct {
        const char* name;
        std::wstring device;
        bool logsFolderTaken;
        std::string why;
    } cases[] = {
        {"log_off", L"Log=0\r\n", false, "start.exe: no log of this run: Log=0 in "},
        {"folder_cannot_be_made", L"", true,
         "start.exe: no log of this run: the folder " + std::string(logs.begin(), logs.end()) + " cannot be made"},
    };
    for (const auto& c : cases) {
        Configure(c.device);
        if (c.logsFolderTaken) {
            for (const std::wstring& name : FilesIn(logs)) {
                DeleteFileW((logs + L"\\" + name).c_str());
            }
            RemoveDirectoryW(logs.c_str());
            HANDLE file = CreateFileW(logs.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, file) << c.name;
            CloseHandle(file);
        }
        DebugOutputCapture capture;
        HoldRunLines();
        OpenRunLog();
        WriteRunLine(L"the run goes on\n");
        EndRunLog(0);
        const auto lines = Lines(capture, "start.exe: the run ends");
        if (c.logsFolderTaken) {
            DeleteFileW(logs.c_str());
        }
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(c.why) == 0; }))
            << c.name;
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l == "the run goes on\n"; }))
            << c.name;
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.find("start.exe: the run ends: ") == 0; }))
            << c.name;
        EXPECT_TRUE(OwnLogs().empty()) << c.name;
    }
}

TEST_F(ProcessLogTest, LinesWaitInMemoryUntilWrittenOrOneSecondAtTheLongest)
{
    for (const std::wstring& log : OwnLogs()) {
        DeleteFileW(log.c_str());
    }
    Configure(L"Force=0\r\n");
    // Where the run shows the splash or a box: the file at once, with all that was held.
    HoldRunLines();
    WriteRunLine(L"before the log\n");
    OpenRunLog();
    Sleep(100);
    WriteRunLine(L"a decision\n");
    EXPECT_TRUE(OwnLogs().empty()) << "no file before the application has been started";
    // What the application is given to be ready for its user, the log still held.
    const unsigned long left = RunLogHoldLeftMs();
    EXPECT_LT(left, 1000u) << "counted from the log's opening";
    EXPECT_GT(left, 0u);
    WriteHeldRunLog();
    EXPECT_EQ(0u, RunLogHoldLeftMs()) << "written: nothing left to wait for";
    std::vector<std::wstring> own = OwnLogs();
    ASSERT_EQ(1u, own.size());
    std::vector<std::string> texts = LogTexts(ReadFileBytes(own[0]));
    EXPECT_EQ("before the log", texts.front());
    EXPECT_EQ(0u, texts[1].find("start.exe: version ")) << "the header in its place, collected late";
    EXPECT_EQ("a decision", texts.back());
    // The header bears the time where it stands, before the decision's, as if written there.
    const std::vector<long> times = LogTimes(ReadFileBytes(own[0]));
    ASSERT_EQ(texts.size(), times.size());
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_GE(times.back() - times[texts.size() - 2], 90) << "the header's last line, then the decision";
    WriteRunLine(L"as it comes\n");
    EXPECT_EQ("as it comes", LogTexts(ReadFileBytes(own[0])).back());
    EndRunLog(0);
    DeleteFileW(own[0].c_str());

    // A run that hangs: the file after one second, the lines in order. The first run's second
    // ends while this one holds its lines: each run's hold is its own.
    Sleep(400);
    HoldRunLines();
    OpenRunLog();
    WriteRunLine(L"the run hangs here\n");
    Sleep(700);
    EXPECT_TRUE(OwnLogs().empty()) << "held for the second";
    for (int i = 0; i < 100 && OwnLogs().empty(); ++i) {
        Sleep(20);
    }
    own = OwnLogs();
    ASSERT_EQ(1u, own.size()) << "written after one second at the latest";
    EXPECT_EQ(0u, RunLogHoldLeftMs());
    texts = LogTexts(ReadFileBytes(own[0]));
    EXPECT_EQ("the run hangs here", texts.back());
    // The header collected by the writer of the second, as the run's own thread collects it.
    EXPECT_EQ(0u, texts.front().find("start.exe: version ")) << texts.front();
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "start.exe: configuration Force=0"));
    EndRunLog(0);
    EXPECT_EQ(0u, LogTexts(ReadFileBytes(own[0])).back().find("start.exe: the run ends: "));
    DeleteFileW(own[0].c_str());
}

} // namespace
