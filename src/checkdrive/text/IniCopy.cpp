/*
 * Writes the given bytes unchanged to a new file in the temporary folder, whose path stays valid
 * until the destructor deletes it.
 */
#include "checkdrive/text/IniCopy.h"

#include "common/UniqueHandle.h"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void Fail(const char* what, DWORD error)
{
    throw std::runtime_error(std::string("cannot ") + what + " a scratch copy in the temporary folder (Windows error " +
                             std::to_string(error) + ")");
}

} // namespace

IniCopy::IniCopy(const std::string& bytes)
{
    wchar_t folder[MAX_PATH + 1] = {};
    wchar_t name[MAX_PATH] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    // GetTempFileNameW wants room for its own 14 characters.
    if (length == 0 || length > MAX_PATH - 14 || GetTempFileNameW(folder, L"chk", 0, name) == 0) {
        Fail("make", GetLastError());
    }
    // GetTempFileNameW, given 0 as its number, has already created the file under a unique name;
    // CREATE_ALWAYS opens that one again.
    path = name;
    UniqueHandle<FileHandleTraits> file(
        CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr));
    DWORD written = 0;
    const bool whole = file && (bytes.empty() || (WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()),
                                                            &written, nullptr) &&
                                                  written == bytes.size()));
    // Taken before the handle is closed, which could change it. The file was opened without
    // sharing, so it must be closed before it can be deleted or read by others.
    const DWORD error = GetLastError();
    file.reset();
    if (!whole) {
        // The destructor does not run when the constructor throws.
        DeleteFileW(name);
        Fail("write", error);
    }
}

IniCopy::~IniCopy()
{
    DeleteFileW(path.c_str());
}
