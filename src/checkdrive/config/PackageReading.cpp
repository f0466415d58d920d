#include "checkdrive/config/PackageReading.h"

#include "checkdrive/program/CompoundFile.h"
#include "checkdrive/program/ContainedReading.h"
#include "checkdrive/program/ProgramFile.h"
#include "checkdrive/report/CrashEnd.h"
#include "common/UniqueHandle.h"

#include <windows.h>
#include <msi.h>
#include <msiquery.h>

#include <cwchar>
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
    FaultWhenAsked(L"package-crash");
    FaultWhenAsked(L"package-memory");
    FaultWhenAsked(L"package-hang");
    FaultWhenAsked(L"package-wait");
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

const wchar_t* const READ_PACKAGE_MODE = L"--read-package";

namespace {

// The answer's lines: "read 1", "error 0", then each property as "NAME VALUE", then each component
// that the findings judge (ComponentsToJudge) as a line "ComponentName NAME" followed by
// "ComponentId CODE".
const wchar_t* const PROPERTY_NAMES[] = {L"ProductCode", L"UpgradeCode", L"ProductVersion"};

std::wstring* PropertyOf(PackageProperties& properties, const std::wstring& name)
{
    return name == PROPERTY_NAMES[0]   ? &properties.productCode
           : name == PROPERTY_NAMES[1] ? &properties.upgradeCode
           : name == PROPERTY_NAMES[2] ? &properties.productVersion
                                       : nullptr;
}

} // namespace

int AnswerPackageRead(const std::wstring& path, const ConsoleOutput& output)
{
    PackageProperties properties = ReadPackageProperties(path);
    output.WriteLine(L"read " + std::to_wstring(properties.read ? 1 : 0));
    output.WriteLine(L"error " + std::to_wstring(properties.error));
    for (const wchar_t* name : PROPERTY_NAMES) {
        output.WriteLine(std::wstring(name) + L" " + EncodedValue(*PropertyOf(properties, name)));
    }
    for (const PackageComponent& component : ComponentsToJudge(properties.components)) {
        output.WriteLine(L"ComponentName " + EncodedValue(component.name));
        output.WriteLine(L"ComponentId " + EncodedValue(component.code));
    }
    output.WriteLine(ANSWER_END);
    return 0;
}

PackageProperties ReadPackageContained(const std::wstring& path)
{
    PackageProperties properties;
    const ProgramFile file(path);
    std::wstring why;
    if (file.GetError() != ERROR_SUCCESS) {
        properties.error = file.GetError();
        return properties;
    }
    if (!CompoundFileHeaderHolds(file, &why)) {
        properties.readerFailure = why + L", and it is not handed to Windows Installer's reader";
        return properties;
    }
    const ContainedAnswer answer = ReadContained(READ_PACKAGE_MODE, path);
    if (!answer.answered) {
        properties.readerFailure = L"Windows Installer's reader failed on it (" + answer.failure + L")";
        return properties;
    }
    for (const std::wstring& line : answer.lines) {
        const std::size_t blank = line.find(L' ');
        const std::wstring name = line.substr(0, blank);
        const std::wstring value = blank == std::wstring::npos ? std::wstring() : DecodedValue(line.substr(blank + 1));
        if (name == L"read") {
            properties.read = value == L"1";
        } else if (name == L"error") {
            properties.error = static_cast<UINT>(std::wcstoul(value.c_str(), nullptr, 10));
        } else if (std::wstring* property = PropertyOf(properties, name)) {
            *property = value;
        } else if (name == L"ComponentName") {
            properties.components.push_back({value, std::wstring()});
        } else if (name == L"ComponentId" && !properties.components.empty()) {
            properties.components.back().code = value;
        }
    }
    return properties;
}
