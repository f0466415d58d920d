#include "app/SystemDlls.h"

#include "common/RunLine.h"
#include "launch/WindowsVersion.h"

#include <windows.h>
#include <wincrypt.h>
#include <wintrust.h>
#include <ole2.h>
#include <setupapi.h>
#include <shellapi.h>
#include <shlobj.h>
#include <cfgmgr32.h>
#include <psapi.h>
#include <winver.h>

#include <string>

// The functions that start.exe binds at their first call: the DLL in the system folder, the
// function (its signature is the SDK's own declaration), the bytes of its arguments, which
// name its 32-bit import slot, and the result by which the call reports a failure.
#define LATE_BOUND_FUNCTIONS(X)                                                  \
    X(L"ole32.dll", OleInitialize, 4, E_FAIL)                                    \
    X(L"ole32.dll", OleUninitialize, 0, void())                                  \
    X(L"shell32.dll", ShellExecuteExW, 4, FALSE)                                 \
    X(L"shell32.dll", SHGetFolderPathW, 20, E_FAIL)                              \
    X(L"setupapi.dll", SetupDiGetClassDevsW, 16, INVALID_HANDLE_VALUE)           \
    X(L"setupapi.dll", SetupDiEnumDeviceInterfaces, 20, FALSE)                   \
    X(L"setupapi.dll", SetupDiGetDeviceInterfaceDetailW, 24, FALSE)              \
    X(L"setupapi.dll", SetupDiDestroyDeviceInfoList, 4, FALSE)                   \
    X(L"setupapi.dll", CM_Get_Parent, 12, CR_FAILURE)                            \
    X(L"setupapi.dll", CM_Get_Device_IDW, 16, CR_FAILURE)                        \
    X(L"psapi.dll", GetModuleFileNameExW, 16, DWORD(0))                          \
    X(L"wintrust.dll", WinVerifyTrust, 12, LONG(TRUST_E_PROVIDER_UNKNOWN))       \
    X(L"wintrust.dll", WTHelperProvDataFromStateData, 4, NO_PROVIDER_DATA)       \
    X(L"wintrust.dll", WTHelperGetProvSignerFromChain, 16, NO_SIGNER)            \
    X(L"wintrust.dll", WTHelperGetProvCertFromChain, 8, NO_CERTIFICATE)          \
    X(L"crypt32.dll", CryptVerifyDetachedMessageSignature, 32, FALSE)            \
    X(L"crypt32.dll", CertFreeCertificateContext, 4, FALSE)                      \
    X(L"version.dll", GetFileVersionInfoSizeW, 8, DWORD(0))                      \
    X(L"version.dll", GetFileVersionInfoW, 16, FALSE)                            \
    X(L"version.dll", VerQueryValueW, 16, FALSE)

#define NO_PROVIDER_DATA static_cast<CRYPT_PROVIDER_DATA*>(nullptr)
#define NO_SIGNER static_cast<CRYPT_PROVIDER_SGNR*>(nullptr)
#define NO_CERTIFICATE static_cast<CRYPT_PROVIDER_CERT*>(nullptr)

namespace {

// DLLs that the shell and OLE load by bare name when asked to. Loaded once from the system
// folder, they are found already there; those that a system lacks are skipped.
const wchar_t* const LOADED_ON_DEMAND_BY_SYSTEM_DLLS[] = {
    L"uxtheme.dll", L"userenv.dll", L"setupapi.dll", L"apphelp.dll", L"propsys.dll",
    L"dwmapi.dll",  L"cryptbase.dll", L"oleacc.dll", L"clbcatq.dll", L"version.dll",
};

// The same for the DLLs that the trust provider loads when it verifies a signature (the
// subject interface packages of programs and of Windows Installer packages, the
// cryptographic providers), loaded only once a signature is verified, by the trust provider or
// by crypt32 reading a detached signature.
const wchar_t* const LOADED_ON_DEMAND_BY_TRUST[] = {
    L"crypt32.dll", L"msasn1.dll", L"cryptnet.dll", L"cryptsp.dll", L"rsaenh.dll", L"bcrypt.dll",
    L"ncrypt.dll",  L"mssip32.dll", L"msisip.dll", L"imagehlp.dll", L"sxs.dll",
};

// Whether later loads by bare name search the system folder only (SetDefaultDllDirectories).
bool searchRestricted = false;
// Whether the trust provider's DLLs are loaded already (the worker thread alone binds them).
bool trustDllsLoaded = false;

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

// Binds one function into its import slot and returns it, or null when the system folder's
// DLL cannot be loaded or lacks the function; loading it from anywhere else is what this
// file prevents. The last error then tells why.
void* BindSystemFunction(const wchar_t* dll, const char* name, void** slot)
{
    if (!searchRestricted && !trustDllsLoaded &&
        (std::wstring(dll) == L"wintrust.dll" || std::wstring(dll) == L"crypt32.dll")) {
        trustDllsLoaded = true;
        for (const wchar_t* onDemand : LOADED_ON_DEMAND_BY_TRUST) {
            LoadFromSystemFolder(onDemand);
        }
    }
    const HMODULE module = LoadFromSystemFolder(dll);
    void* function = module != nullptr ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
    if (function == nullptr) {
        const DWORD error = GetLastError();
        std::wstring line = L"start.exe cannot bind ";
        line.append(name, name + std::char_traits<char>::length(name));
        WriteRunLine(line + L" from " + dll + L" in the system folder\n");
        SetLastError(error);
        return nullptr;
    }
    InterlockedExchangePointer(slot, function);
    return function;
}

// A function's slot starts out holding Call, which binds the function and calls it, or,
// when it cannot be bound, fails as the function itself reports failures.
template <typename Function>
struct LateBinder;

template <typename Result, typename... Arguments>
struct LateBinder<Result(WINAPI*)(Arguments...)> {
    // What a 32-bit stdcall function takes off the stack: each argument in whole 4-byte units.
    static constexpr std::size_t argumentBytes = (0 + ... + ((sizeof(Arguments) + 3) / 4 * 4));

    template <typename Row>
    static Result WINAPI Call(Arguments... arguments)
    {
        void* function = BindSystemFunction(Row::dll, Row::name, Row::Slot());
        if (function == nullptr) {
            return Row::Failure();
        }
        return reinterpret_cast<Result(WINAPI*)(Arguments...)>(function)(arguments...);
    }
};

// Windows Vista (6.0) has SetDefaultDllDirectories once updated, but 7-Zip's DllSecur.c,
// which restricts the search with it everywhere else, found the shell's COM objects failing
// to load after it there and preloads instead. The launcher's shell launch is such a use.
bool IsWindowsVista()
{
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    return GetVersionExW(&version) && version.dwMajorVersion == 6 && version.dwMinorVersion == 0;
}

} // namespace

// Each function gets the import slot through which a call marked for import goes: the
// linker then takes no import library's slot for it.
#if defined(_WIN64)
#define IMPORT_SLOT_SYMBOL(name, bytes) "__imp_" #name
#define CHECK_ARGUMENT_BYTES(name, bytes)
#else
#define IMPORT_SLOT_SYMBOL(name, bytes) "__imp__" #name "@" #bytes
#define CHECK_ARGUMENT_BYTES(name, bytes)                                                      \
    static_assert(LateBinder<decltype(&::name)>::argumentBytes == (bytes),                     \
                  "LATE_BOUND_FUNCTIONS: " #name " does not take " #bytes " bytes of arguments");
#endif

#define DEFINE_LATE_BOUND(library, function, bytes, failure)                                   \
    CHECK_ARGUMENT_BYTES(function, bytes)                                                      \
    extern "C" void* lateBound##function __asm__(IMPORT_SLOT_SYMBOL(function, bytes));         \
    namespace {                                                                                \
    struct function##Row {                                                                     \
        static constexpr const wchar_t* dll = library;                                         \
        static constexpr const char* name = #function;                                         \
        static void** Slot() { return &lateBound##function; }                                  \
        static auto Failure() { return failure; }                                              \
    };                                                                                         \
    }                                                                                          \
    void* lateBound##function = reinterpret_cast<void*>(&LateBinder<decltype(&::function)>::Call<function##Row>);

LATE_BOUND_FUNCTIONS(DEFINE_LATE_BOUND)

void RestrictDllSearchToSystemFolder()
{
    using SetDefaultDllDirectoriesProc = BOOL(WINAPI*)(DWORD);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto setDefault = kernel != nullptr ? reinterpret_cast<SetDefaultDllDirectoriesProc>(reinterpret_cast<void*>(
                                                    GetProcAddress(kernel, "SetDefaultDllDirectories")))
                                              : nullptr;
    if (!IsWindowsVista() && setDefault != nullptr && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        searchRestricted = true;
        return;
    }
    // The current folder leaves the search; the launcher's own folder cannot be taken out.
    SetDllDirectoryW(L"");
    for (const wchar_t* name : LOADED_ON_DEMAND_BY_SYSTEM_DLLS) {
        LoadFromSystemFolder(name);
    }
}

void LoadCommonControlsOnWindowsXp()
{
    // By its bare name: the manifest's side-by-side redirection takes it from Windows' own
    // assembly store before any folder is searched, the launcher's included.
    if (!IsWindowsMajorAbove5()) {
        LoadLibraryW(L"comctl32.dll");
    }
}
