// A program with the faults that the import check of start.exe exists for: it imports
// shell32 statically, and the posix thread model's runtime brings GetTickCount64 along,
// which Windows XP lacks.
#include <windows.h>
#include <shellapi.h>

#include <atomic>

namespace {

thread_local int perThread = 0;
std::atomic<int> total{0};

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    total += ++perThread;
    return ShellExecuteExW(&info) ? total.load() : 0;
}
