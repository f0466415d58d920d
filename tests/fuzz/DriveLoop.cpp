// The checker's Windows side under a mutation loop, in one process (a Wine start costs seconds
// where Wine is emulated): each input replaces one file of a scratch camera drive, its role, and
// the whole check runs on that drive as checkdrive.exe runs it, with Windows' own readers (the
// INI reader, the trust provider, crypt32, Windows Installer in the checker's child) behind the
// checker's bounds and checks. A crash, an input that runs over 75 s or a process over 512 MB
// ends the loop with its own exit code, the input that did it left as WORK\current (its role in
// WORK\current-role) for scripts/internal/fuzz to keep as a reproducer.
//
// Usage: fuzz_drive --read-package|--read-signature PATH  the checker's own child, as checkdrive.exe
//        fuzz_drive run BASE WORK SECONDS SEED [CORPUS]   mutates for SECONDS, seeded by SEED
//        fuzz_drive replay BASE WORK FILE...              each file once, in the role its name starts with
// BASE holds the drives drive-exe and drive-msi whose files are the roles' first seeds; CORPUS's
// files named ROLE-... are seeds too. Exit codes: 0 done, 3 a crash, 4 an exception, 5 an input
// over 75 s, 6 over 512 MB.
#include "checkdrive/config/DriveCheck.h"
#include "checkdrive/config/PackageReading.h"
#include "checkdrive/report/ConsoleOutput.h"
#include "checkdrive/report/CrashEnd.h"
#include "checkdrive/signature/SignatureCheck.h"
#include "../unit/ScratchFolder.h"

#include <windows.h>
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <random>
#include <string>
#include <vector>

namespace {

// The checker stops each child reader of its own after 8 s of the processor or 30 s of waiting,
// and a package goes to two of them (its tables and its signature): an input is a hang only past
// both and a margin.
const DWORD INPUT_MILLISECONDS = 75000;
const SIZE_T PROCESS_MEMORY = 512u << 20;

struct Role {
    const wchar_t* name;
    const wchar_t* drive;
    const wchar_t* file;
    bool text;
};

const Role ROLES[] = {
    {L"config", L"drive-exe", L"TolvaDevice.Inf", true},
    {L"autorun", L"drive-exe", L"autorun.inf", true},
    {L"signature", L"drive-exe", L"TolvaDevice.Inf.sig", false},
    {L"program", L"drive-exe", L"setup.exe", false},
    {L"launcher", L"drive-exe", L"start.exe", false},
    {L"package", L"drive-msi", L"setup.msi", false},
};

volatile LONG inputRunning = 0;
volatile DWORD inputStarted = 0;

bool WriteBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool whole = bytes.empty() || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                                                   nullptr) &&
                                         written == bytes.size());
    CloseHandle(file);
    return whole;
}

std::vector<std::wstring> FilesIn(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            names.push_back(found.cFileName);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

void CopyDrive(const std::wstring& from, const std::wstring& to)
{
    CreateDirectoryW(to.c_str(), nullptr);
    for (const std::wstring& name : FilesIn(from)) {
        CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), FALSE);
    }
}

SIZE_T OwnMemory()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PagefileUsage > counters.WorkingSetSize ? counters.PagefileUsage : counters.WorkingSetSize;
}

void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

DWORD WINAPI Watch(void*)
{
    for (;;) {
        Sleep(50);
        if (inputRunning != 0 && GetTickCount() - inputStarted > INPUT_MILLISECONDS) {
            Say("fuzz_drive: an input ran over " + std::to_string(INPUT_MILLISECONDS / 1000) + " s");
            TerminateProcess(GetCurrentProcess(), 5);
        }
        if (OwnMemory() > PROCESS_MEMORY) {
            Say("fuzz_drive: the process took over 512 MB");
            TerminateProcess(GetCurrentProcess(), 6);
        }
    }
}

class Loop {
public:
    Loop(const std::wstring& base, const std::wstring& work) : base(base), work(work)
    {
        for (const wchar_t* drive : {L"drive-exe", L"drive-msi"}) {
            CopyDrive(base + L"\\" + drive, work + L"\\" + drive);
        }
    }

    // Runs the whole check with the role's file replaced by the bytes; the milliseconds it took.
    DWORD Run(const Role& role, const std::string& bytes)
    {
        WriteBytes(work + L"\\current", bytes);
        WriteBytes(work + L"\\current-role", Narrow(role.name));
        const std::wstring drive = work + L"\\" + role.drive;
        const std::wstring path = drive + L"\\" + role.file;
        const std::string original = ReadFileBytes(base + L"\\" + role.drive + L"\\" + role.file);
        WriteBytes(path, bytes);
        inputStarted = GetTickCount();
        inputRunning = 1;
        try {
            CheckDrive(drive);
        } catch (const std::exception& failure) {
            Say(std::string("fuzz_drive: the check threw: ") + failure.what());
            TerminateProcess(GetCurrentProcess(), 4);
        }
        inputRunning = 0;
        const DWORD took = GetTickCount() - inputStarted;
        WriteBytes(path, original);
        return took;
    }

private:
    std::wstring base;
    std::wstring work;
};

const Role* RoleOf(const std::wstring& fileName)
{
    for (const Role& role : ROLES) {
        const std::wstring prefix = std::wstring(role.name) + L"-";
        if (fileName.compare(0, prefix.size(), prefix) == 0) {
            return &role;
        }
    }
    return nullptr;
}

class Mutator {
public:
    explicit Mutator(unsigned seed) : random(seed) {}

    std::size_t Below(std::size_t bound) { return bound == 0 ? 0 : static_cast<std::size_t>(random() % bound); }

    // Where to change: the first bytes (headers, the first lines), the last (a signature's
    // certificate table), or anywhere.
    std::size_t Place(std::size_t size)
    {
        switch (Below(4)) {
        case 0:
        case 1:
            return Below(size < 2048 ? size : 2048);
        case 2:
            return size > 8192 ? size - 8192 + Below(8192) : Below(size);
        default:
            return Below(size);
        }
    }

    void Mutate(std::string& bytes, bool text, const std::string& other)
    {
        static const std::uint32_t WORDS[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000u,
                                              0xFFFFFFFEu, 0xFFFFFFFFu};
        static const char* const TOKENS[] = {"[", "]", "=", "\r\n", "\n", "\r", ";", "[Device]", "[DeviceError]",
                                             "[InstallError]", "[autorun]", "CmdName=", "AppVersion=", "icon=",
                                             "open=", "\xFF\xFE", "\xEF\xBB\xBF", "\0", "\x1A", "..\\", "\\\\"};
        const std::size_t changes = 1 + Below(8);
        for (std::size_t n = 0; n < changes; ++n) {
            const std::size_t at = Place(bytes.size());
            switch (Below(text ? 9 : 7)) {
            case 0:
                if (!bytes.empty()) {
                    bytes[at] = static_cast<char>(bytes[at] ^ (1 << Below(8)));
                }
                break;
            case 1:
                if (!bytes.empty()) {
                    bytes[at] = static_cast<char>(WORDS[Below(6)]);
                }
                break;
            case 2:
                if (bytes.size() >= 4) {
                    const std::uint32_t word = WORDS[Below(sizeof(WORDS) / sizeof(WORDS[0]))];
                    const std::size_t place = at > bytes.size() - 4 ? bytes.size() - 4 : at;
                    for (int i = 0; i < 4; ++i) {
                        bytes[place + i] = static_cast<char>(word >> (8 * i));
                    }
                }
                break;
            case 3:
                bytes.erase(at, 1 + Below(256));
                break;
            case 4:
                if (!bytes.empty()) {
                    bytes.insert(at, bytes.substr(Below(bytes.size()), 1 + Below(256)));
                }
                break;
            case 5:
                if (!other.empty()) {
                    bytes.insert(at, other.substr(Below(other.size()), 1 + Below(4096)));
                }
                break;
            case 6:
                if (Below(16) == 0) {
                    bytes.resize(Below(bytes.size() + 1));
                }
                break;
            case 7: {
                const char* token = TOKENS[Below(sizeof(TOKENS) / sizeof(TOKENS[0]))];
                bytes.insert(at, token, token[0] == '\0' ? 1 : std::char_traits<char>::length(token));
                break;
            }
            default:
                // A long run: a long name, a long value, many lines.
                bytes.insert(at, 1 + Below(Below(4) == 0 ? 65536 : 512), "A=\r\n["[Below(5)]);
                break;
            }
        }
    }

private:
    std::mt19937 random;
};

int RunLoop(const std::wstring& base, const std::wstring& work, DWORD seconds, unsigned seed,
            const std::wstring& corpus)
{
    Loop loop(base, work);
    std::vector<std::vector<std::string>> seeds(sizeof(ROLES) / sizeof(ROLES[0]));
    for (std::size_t r = 0; r < seeds.size(); ++r) {
        seeds[r].push_back(ReadFileBytes(base + L"\\" + ROLES[r].drive + L"\\" + ROLES[r].file));
    }
    if (!corpus.empty()) {
        for (const std::wstring& name : FilesIn(corpus)) {
            if (const Role* role = RoleOf(name)) {
                seeds[static_cast<std::size_t>(role - ROLES)].push_back(ReadFileBytes(corpus + L"\\" + name));
            }
        }
    }
    Mutator mutator(seed);
    std::vector<unsigned long> inputs(seeds.size());
    DWORD slowest = 0;
    std::size_t slowestRole = 0;
    const DWORD started = GetTickCount();
    while (GetTickCount() - started < seconds * 1000) {
        const std::size_t r = mutator.Below(seeds.size());
        std::string bytes = seeds[r][mutator.Below(seeds[r].size())];
        const std::vector<std::string>& others = seeds[mutator.Below(seeds.size())];
        mutator.Mutate(bytes, ROLES[r].text, others[mutator.Below(others.size())]);
        const DWORD took = loop.Run(ROLES[r], bytes);
        ++inputs[r];
        if (took > slowest) {
            slowest = took;
            slowestRole = r;
        }
    }
    for (std::size_t r = 0; r < seeds.size(); ++r) {
        Say("inputs " + Narrow(ROLES[r].name) + " " + std::to_string(inputs[r]));
    }
    Say("slowest " + std::to_string(slowest) + " ms " + Narrow(ROLES[slowestRole].name));
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    Say("peak " + std::to_string(counters.PeakPagefileUsage >> 20) + " MB");
    return 0;
}

int Replay(const std::wstring& base, const std::wstring& work, int count, wchar_t** files)
{
    Loop loop(base, work);
    for (int i = 0; i < count; ++i) {
        const std::wstring path = files[i];
        const std::size_t slash = path.find_last_of(L"\\/");
        const Role* role = RoleOf(slash == std::wstring::npos ? path : path.substr(slash + 1));
        if (role == nullptr) {
            Say("fuzz_drive: no role in the name of " + Narrow(path));
            return 2;
        }
        const DWORD took = loop.Run(*role, ReadFileBytes(path));
        Say("replayed " + Narrow(path) + " in " + std::to_string(took) + " ms");
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    EndOnCrash();
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (argc == 3 && mode == READ_PACKAGE_MODE) {
        return AnswerPackageRead(argv[2], ConsoleOutput());
    }
    if (argc == 3 && mode == READ_SIGNATURE_MODE) {
        return AnswerSignatureRead(argv[2], ConsoleOutput());
    }
    CloseHandle(CreateThread(nullptr, 0, Watch, nullptr, 0, nullptr));
    if (mode == L"run" && argc >= 6) {
        return RunLoop(argv[2], argv[3], static_cast<DWORD>(_wtoi(argv[4])), static_cast<unsigned>(_wtoi(argv[5])),
                       argc > 6 ? argv[6] : L"");
    }
    if (mode == L"replay" && argc >= 4) {
        return Replay(argv[2], argv[3], argc - 4, argv + 4);
    }
    Say("usage: fuzz_drive run BASE WORK SECONDS SEED [CORPUS] | replay BASE WORK FILE... | --read-package PATH");
    return 2;
}
