#include "StandInProgram.h"

#include <stdexcept>

namespace {

std::wstring StandInBesideThisTest(const std::wstring& build)
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    // The + 1 keeps the backslash.
    return path.substr(0, path.find_last_of(L'\\') + 1) + build;
}

// "key=value" fields separated by tabs.
StandInProgram::Run ParseRun(const std::string& line)
{
    StandInProgram::Run run;
    std::size_t at = 0;
    // A line without a tab is one field: `end` becomes the line's size and `at` then passes it,
    // which ends the loop.
    while (at <= line.size()) {
        std::size_t end = line.find('\t', at);
        if (end == std::string::npos) {
            end = line.size();
        }
        const std::string field = line.substr(at, end - at);
        const std::size_t equals = field.find('=');
        // Fields without "=" are skipped. Only the first "=" divides, so a value may contain more.
        if (equals != std::string::npos) {
            run[field.substr(0, equals)] = field.substr(equals + 1);
        }
        at = end + 1;
    }
    return run;
}

} // namespace

StandInProgram::StandInProgram(const ScratchFolder& folder, const std::wstring& name, const std::string& settings,
                               const std::wstring& build)
    : path(folder.File(name))
{
    // FALSE lets the copy replace a file of that name.
    if (!CopyFileW(StandInBesideThisTest(build).c_str(), path.c_str(), FALSE)) {
        throw std::runtime_error("the stand-in's build is not beside the test");
    }
    folder.Write(name + L".ctl", settings);
}

std::vector<StandInProgram::Run> StandInProgram::Runs() const
{
    const std::string log = ReadFileBytes(path + L".log");
    std::vector<Run> runs;
    std::size_t at = 0;
    while (at < log.size()) {
        std::size_t end = log.find('\n', at);
        if (end == std::string::npos) {
            end = log.size();
        }
        // Skips blank lines, which would otherwise count as starts.
        if (end > at) {
            runs.push_back(ParseRun(log.substr(at, end - at)));
        }
        at = end + 1;
    }
    return runs;
}

std::vector<StandInProgram::Run> StandInProgram::WaitForRuns(std::size_t count, DWORD timeoutMs) const
{
    const DWORD start = GetTickCount();
    std::vector<Run> runs = Runs();
    while (runs.size() < count && GetTickCount() - start < timeoutMs) {
        Sleep(20);
        runs = Runs();
    }
    // After a timeout this may hold fewer than `count` runs, so callers check the size.
    return runs;
}
