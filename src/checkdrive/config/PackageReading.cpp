#include "checkdrive/config/PackageReading.h"

#include "common/UniqueHandle.h"

#include <windows.h>
#include <msi.h>
#include <msiquery.h>

#include <vector>

namespace {

// The functions of msi.dll that the reading takes, bound from the system folder's msi.dll: the
// checker runs on the maker's PC, where a DLL of that name beside it must not be taken.
struct MsiFunctions {
    decltype(&MsiOpenDatabaseW) openDatabase = nullptr;
    decltype(&MsiDatabaseOpenViewW) openView = nullptr;
    decltype(&MsiViewExecute) execute = nullptr;
    decltype(&MsiViewFetch) fetch = nullptr;
    decltype(&MsiRecordGetStringW) getString = nullptr;
    decltype(&MsiCloseHandle) closeHandle = nullptr;
};

template <typename Function>
bool Bind(HMODULE module, const char* name, Function* function)
{
    *function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return *function != nullptr;
}

// One owner for one handle of Windows Installer, closed by the bound MsiCloseHandle.
class MsiHandle {
public:
    explicit MsiHandle(const MsiFunctions& msi) : msi_(msi) {}
    ~MsiHandle()
    {
        if (handle_ != 0) {
            msi_.closeHandle(handle_);
        }
    }
    MsiHandle(const MsiHandle&) = delete;
    MsiHandle& operator=(const MsiHandle&) = delete;

    MSIHANDLE get() const { return handle_; }
    MSIHANDLE* out() { return &handle_; }

private:
    const MsiFunctions& msi_;
    MSIHANDLE handle_ = 0;
};

// A record's field as text, or the error that reading it gave.
UINT FieldText(const MsiFunctions& msi, MSIHANDLE record, unsigned field, std::wstring* text)
{
    DWORD size = 0;
    wchar_t none[1] = {};
    UINT result = msi.getString(record, field, none, &size);
    if (result != ERROR_MORE_DATA && result != ERROR_SUCCESS) {
        return result;
    }
    std::vector<wchar_t> buffer(size + 1, L'\0');
    size = static_cast<DWORD>(buffer.size());
    result = msi.getString(record, field, buffer.data(), &size);
    if (result == ERROR_SUCCESS) {
        text->assign(buffer.data(), size);
    }
    return result;
}

// Reads each row of a view of two text columns into row; stops at the first error.
// Returns ERROR_NO_MORE_ITEMS when every row was read.
template <typename Row>
UINT ReadRows(const MsiFunctions& msi, MSIHANDLE database, const wchar_t* query, Row row)
{
    MsiHandle view(msi);
    UINT result = msi.openView(database, query, view.out());
    if (result == ERROR_SUCCESS) {
        result = msi.execute(view.get(), 0);
    }
    while (result == ERROR_SUCCESS) {
        MsiHandle record(msi);
        result = msi.fetch(view.get(), record.out());
        if (result != ERROR_SUCCESS) {
            break;
        }
        std::wstring first;
        std::wstring second;
        result = FieldText(msi, record.get(), 1, &first);
        if (result == ERROR_SUCCESS) {
            result = FieldText(msi, record.get(), 2, &second);
        }
        if (result == ERROR_SUCCESS) {
            row(first, second);
        }
    }
    return result;
}

} // namespace

PackageProperties ReadPackageProperties(const std::wstring& path)
{
    PackageProperties properties;
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        properties.error = GetLastError();
        return properties;
    }
    const UniqueModule module(
        LoadLibraryExW((std::wstring(folder) + L"\\msi.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    MsiFunctions msi;
    if (!module || !Bind(module.get(), "MsiOpenDatabaseW", &msi.openDatabase) ||
        !Bind(module.get(), "MsiDatabaseOpenViewW", &msi.openView) ||
        !Bind(module.get(), "MsiViewExecute", &msi.execute) || !Bind(module.get(), "MsiViewFetch", &msi.fetch) ||
        !Bind(module.get(), "MsiRecordGetStringW", &msi.getString) ||
        !Bind(module.get(), "MsiCloseHandle", &msi.closeHandle)) {
        properties.error = GetLastError();
        return properties;
    }
    {
        MsiHandle database(msi);
        UINT result = msi.openDatabase(path.c_str(), MSIDBOPEN_READONLY, database.out());
        if (result == ERROR_SUCCESS) {
            result = ReadRows(msi, database.get(), L"SELECT `Property`, `Value` FROM `Property`",
                              [&properties](const std::wstring& name, const std::wstring& value) {
                                  if (name == L"ProductCode") {
                                      properties.productCode = value;
                                  } else if (name == L"UpgradeCode") {
                                      properties.upgradeCode = value;
                                  } else if (name == L"ProductVersion") {
                                      properties.productVersion = value;
                                  }
                              });
        }
        // A package without a Component table installs no files: it has no component codes to judge.
        if (result == ERROR_NO_MORE_ITEMS) {
            result = ReadRows(msi, database.get(), L"SELECT `Component`, `ComponentId` FROM `Component`",
                              [&properties](const std::wstring& name, const std::wstring& code) {
                                  properties.components.push_back({name, code});
                              });
            if (result == ERROR_BAD_QUERY_SYNTAX) {
                result = ERROR_NO_MORE_ITEMS;
            }
        }
        // Every row read: each view ends with ERROR_NO_MORE_ITEMS.
        properties.read = result == ERROR_NO_MORE_ITEMS;
        properties.error = properties.read ? ERROR_SUCCESS : result;
    }
    return properties;
}
