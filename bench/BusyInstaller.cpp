// A CPU-bound stand-in for the camera software's installer: a fixed amount of arithmetic,
// whose duration it writes in milliseconds to "<its own path>.took", then it stores the
// installed application's path, as a real installer does when it succeeds.
#include "common/UniqueHandle.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

const unsigned long long WORK_STEPS = 300000000ULL;
// Where scripts/internal/bench-run puts the stand-in application.
const wchar_t* const INSTALLED_APP = L"C:\\App\\app.exe";

// A chain of dependent steps that no compiler can shorten.
unsigned long long Work()
{
    unsigned long long state = 0x9E3779B97F4A7C15ULL;
    for (unsigned long long i = 0; i < WORK_STEPS; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
    }
    return state;
}

void RecordTook(double milliseconds, unsigned long long result)
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    char text[64];
    const int length = std::snprintf(text, sizeof(text), "%.3f %llx\n", milliseconds, result);
    UniqueKernelHandle file(CreateFileW((std::wstring(self) + L".took").c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        file.release();
        return;
    }
    DWORD written = 0;
    WriteFile(file.get(), text, static_cast<DWORD>(length), &written, nullptr);
}

void StoreAppPath()
{
    HKEY created = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Vexmor\\Plurivo Tolva\\2.0", 0, nullptr, 0, KEY_WRITE, nullptr,
                    &created, nullptr);
    UniqueRegKey key(created);
    RegSetValueExW(key.get(), L"AppName", 0, REG_SZ, reinterpret_cast<const BYTE*>(INSTALLED_APP),
                   static_cast<DWORD>((wcslen(INSTALLED_APP) + 1) * sizeof(wchar_t)));
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const unsigned long long result = Work();
    QueryPerformanceCounter(&end);
    RecordTook(static_cast<double>(end.QuadPart - start.QuadPart) * 1e3 / static_cast<double>(frequency.QuadPart),
               result);
    StoreAppPath();
    return 0;
}
