#include "app/SystemDlls.h"

#include <windows.h>
#include <ole2.h>
#include <setupapi.h>
#include <shellapi.h>
#include <cfgmgr32.h>

#include <string>

// The functions that start.exe binds at their first call: DLL, result, name, parameters,
// arguments, and the bytes of arguments that name the 32-bit import.
#define LATE_BOUND_FUNCTIONS(X)                                                                                    \
    X(L"ole32.dll", HRESULT, OleInitialize, (LPVOID reserved), (reserved), 4)                                       \
    X(L"ole32.dll", void, OleUninitialize, (), (), 0)                                                               \
    X(L"shell32.dll", BOOL, ShellExecuteExW, (SHELLEXECUTEINFOW * info), (info), 4)                                 \
    X(L"setupapi.dll", HDEVINFO, SetupDiGetClassDevsW,                                                              \
      (const GUID* classGuid, PCWSTR enumerator, HWND parent, DWORD flags), (classGuid, enumerator, parent, flags), \
      16)                                                                                                           \
    X(L"setupapi.dll", BOOL, SetupDiEnumDeviceInterfaces,                                                           \
      (HDEVINFO set, PSP_DEVINFO_DATA device, const GUID* classGuid, DWORD index, PSP_DEVICE_INTERFACE_DATA data),  \
      (set, device, classGuid, index, data), 20)                                                                    \
    X(L"setupapi.dll", BOOL, SetupDiGetDeviceInterfaceDetailW,                                                      \
      (HDEVINFO set, PSP_DEVICE_INTERFACE_DATA data, PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD size,        \
       PDWORD required, PSP_DEVINFO_DATA device),                                                                   \
      (set, data, detail, size, required, device), 24)                                                              \
    X(L"setupapi.dll", BOOL, SetupDiDestroyDeviceInfoList, (HDEVINFO set), (set), 4)                               \
    X(L"setupapi.dll", CONFIGRET, CM_Get_Parent, (PDEVINST parent, DEVINST device, ULONG flags),                    \
      (parent, device, flags), 12)                                                                                  \
    X(L"setupapi.dll", CONFIGRET, CM_Get_Device_IDW, (DEVINST device, PWSTR buffer, ULONG length, ULONG flags),     \
      (device, buffer, length, flags), 16)

namespace {

// DLLs that the shell and OLE load by bare name when asked to. Loaded once from the system
// folder, they are found already there; those that a system lacks are skipped.
const wchar_t* const LOADED_ON_DEMAND_BY_SYSTEM_DLLS[] = {
    L"uxtheme.dll", L"userenv.dll", L"setupapi.dll", L"apphelp.dll", L"propsys.dll",
    L"dwmapi.dll",  L"cryptbase.dll", L"oleacc.dll", L"clbcatq.dll", L"version.dll",
};

std::wstring SystemFolderPath(const wchar_t* fileName)
{
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return std::wstring();
    }
    return std::wstring(folder) + L'\\' + fileName;
}

// The system folder's copy, or null. Its own dependencies are searched from the system
// folder too, never from the launcher's.
HMODULE LoadFromSystemFolder(const wchar_t* fileName)
{
    const std::wstring path = SystemFolderPath(fileName);
    return path.empty() ? nullptr : LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// Binds one function into its import slot and returns it. Without it the launcher cannot go
// on, and loading the DLL from anywhere but the system folder is what this file prevents:
// the run ends as every run ends, with exit code 0.
void* BindSystemFunction(const wchar_t* dll, const char* name, void** slot)
{
    const HMODULE module = LoadFromSystemFolder(dll);
    void* function = module != nullptr ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
    if (function == nullptr) {
        ExitProcess(0);
    }
    InterlockedExchangePointer(slot, function);
    return function;
}

} // namespace

// Each function gets the import slot that calls through a declaration marked for import
// use, filled first with a binder that puts the real function there and calls it.
#if defined(_WIN64)
#define IMPORT_SLOT_SYMBOL(name, bytes) "__imp_" #name
#else
#define IMPORT_SLOT_SYMBOL(name, bytes) "__imp__" #name "@" #bytes
#endif

#define DEFINE_LATE_BOUND(dll, result, name, parameters, arguments, bytes)                                  \
    static result WINAPI Bind##name parameters;                                                             \
    extern "C" void* lateBound##name __asm__(IMPORT_SLOT_SYMBOL(name, bytes));                               \
    void* lateBound##name = reinterpret_cast<void*>(&Bind##name);                                           \
    static result WINAPI Bind##name parameters                                                              \
    {                                                                                                       \
        using Function = result(WINAPI*) parameters;                                                        \
        return reinterpret_cast<Function>(BindSystemFunction(dll, #name, &lateBound##name)) arguments;      \
    }

LATE_BOUND_FUNCTIONS(DEFINE_LATE_BOUND)

void RestrictDllSearchToSystemFolder()
{
    using SetDefaultDllDirectoriesProc = BOOL(WINAPI*)(DWORD);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto setDefault = kernel != nullptr ? reinterpret_cast<SetDefaultDllDirectoriesProc>(reinterpret_cast<void*>(
                                                    GetProcAddress(kernel, "SetDefaultDllDirectories")))
                                              : nullptr;
    if (setDefault != nullptr && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        return;
    }
    // The current folder leaves the search; the launcher's own folder cannot be taken out.
    SetDllDirectoryW(L"");
    for (const wchar_t* name : LOADED_ON_DEMAND_BY_SYSTEM_DLLS) {
        LoadFromSystemFolder(name);
    }
}
