/* A DLL planted on the camera drive under the names of system DLLs. When any process loads
   it, it appends "<process path>\t<its own path>" to planted.log beside itself, so a test
   can tell which process ran it. It imports from kernel32 alone and needs no runtime, so it
   loads under any name but kernel32's. */
#include <windows.h>

static void FolderOf(WCHAR* path)
{
    WCHAR* end = path;
    for (WCHAR* c = path; *c != L'\0'; ++c) {
        if (*c == L'\\') {
            end = c + 1;
        }
    }
    *end = L'\0';
}

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        WCHAR host[MAX_PATH] = {0};
        WCHAR own[MAX_PATH] = {0};
        WCHAR log[MAX_PATH + 16] = {0};
        WCHAR line[2 * MAX_PATH + 4] = {0};
        DWORD written = 0;
        HANDLE file;
        GetModuleFileNameW(NULL, host, MAX_PATH);
        GetModuleFileNameW(self, own, MAX_PATH);
        lstrcpynW(log, own, MAX_PATH);
        FolderOf(log);
        lstrcatW(log, L"planted.log");
        lstrcpyW(line, host);
        lstrcatW(line, L"\t");
        lstrcatW(line, own);
        lstrcatW(line, L"\r\n");
        file = CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS, 0, NULL);
        if (file != INVALID_HANDLE_VALUE) {
            WriteFile(file, line, (DWORD)(lstrlenW(line) * sizeof(WCHAR)), &written, NULL);
            CloseHandle(file);
        }
    }
    return TRUE;
}
