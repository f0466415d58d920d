#include "common/RunLine.h"

namespace {

// Lines come from the launcher's threads: one at a time, so that they keep the order of their
// times in every output, and none slips past those that wait for the head.
CRITICAL_SECTION lineLock;
// Never deleted: a thread may still write while the process ends.
const struct LineLockMade {
    LineLockMade() { InitializeCriticalSection(&lineLock); }
} lineLockMade;

class LineLock {
public:
    LineLock() { EnterCriticalSection(&lineLock); }
    ~LineLock() { LeaveCriticalSection(&lineLock); }
    LineLock(const LineLock&) = delete;
    LineLock& operator=(const LineLock&) = delete;
};

struct WaitingLine {
    SYSTEMTIME time;
    std::wstring text;
};

RunLineSink sink = nullptr;
std::wstring outcome;
bool headDue = false;
SYSTEMTIME headTime = {};
std::vector<WaitingLine> waiting;

void Pass(const SYSTEMTIME& time, const wchar_t* text)
{
    OutputDebugStringW(text);
    if (sink != nullptr) {
        sink(time, text);
    }
}

} // namespace

void WriteRunLine(const std::wstring& text)
{
    WriteRunLine(text.c_str());
}

void WriteRunLine(const wchar_t* text)
{
    const LineLock locked;
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    if (headDue) {
        waiting.push_back(WaitingLine{now, text});
        return;
    }
    Pass(now, text);
}

void SetRunLineSink(RunLineSink value)
{
    const LineLock locked;
    sink = value;
}

void HoldForRunHead()
{
    const LineLock locked;
    GetLocalTime(&headTime);
    headDue = true;
    waiting.clear();
}

void WriteRunHead(const std::vector<std::wstring>& lines)
{
    const LineLock locked;
    // Taken out first: the sink may write a line of its own (a log that failed), which then
    // follows these.
    std::vector<WaitingLine> waited;
    waited.swap(waiting);
    SYSTEMTIME time = headTime;
    if (!headDue) {
        GetLocalTime(&time);
    }
    headDue = false;
    for (const std::wstring& line : lines) {
        Pass(time, line.c_str());
    }
    for (const WaitingLine& line : waited) {
        Pass(line.time, line.text.c_str());
    }
}

void NoteRunOutcome(const wchar_t* words)
{
    if (!outcome.empty()) {
        outcome += L", ";
    }
    outcome += words;
}

std::wstring RunOutcome()
{
    return outcome;
}
