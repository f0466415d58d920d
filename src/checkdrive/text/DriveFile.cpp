#include "checkdrive/text/DriveFile.h"

#include "common/UniqueHandle.h"

#include <windows.h>

namespace {

std::wstring SystemMessage(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text != nullptr ? text : L"", length);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ' ||
                                message.back() == L'.')) {
        message.pop_back();
    }
    return L"Windows error " + std::to_wstring(error) + (message.empty() ? L"" : L": " + message);
}

} // namespace

DriveFile::DriveFile(const std::wstring& path, unsigned long limit)
{
    Read(path, limit);
}

void DriveFile::Read(const std::wstring& path, unsigned long limit)
{
    switch (KindOfPath(path)) {
    case PathKind::Nothing:
        state = State::Missing;
        return;
    case PathKind::Folder:
        state = State::Folder;
        return;
    case PathKind::File:
        break;
    }
    const HANDLE opened = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        state = State::Unreadable;
        problem = SystemMessage(GetLastError());
        return;
    }
    const UniqueKernelHandle file(opened);
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        state = State::Unreadable;
        problem = L"not a plain file";
        return;
    }
    LARGE_INTEGER fileSize = {};
    if (!GetFileSizeEx(file.get(), &fileSize)) {
        state = State::Unreadable;
        problem = SystemMessage(GetLastError());
        return;
    }
    size = static_cast<unsigned long long>(fileSize.QuadPart);
    if (size > limit) {
        state = State::TooLarge;
        return;
    }
    // One byte more than the limit shows a file that grew meanwhile.
    bytes.resize(static_cast<std::size_t>(limit) + 1);
    DWORD total = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), &bytes[total], static_cast<DWORD>(bytes.size()) - total, &got, nullptr)) {
            state = State::Unreadable;
            problem = SystemMessage(GetLastError());
            bytes.clear();
            return;
        }
        if (got == 0) {
            break;
        }
        total += got;
        if (total == bytes.size()) {
            state = State::TooLarge;
            size = total;
            bytes.clear();
            return;
        }
    }
    bytes.resize(total);
    size = total;
    state = State::Read;
}

PathKind KindOfPath(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // A file we may not look at is still there; opening it tells why it cannot be read.
        return GetLastError() == ERROR_ACCESS_DENIED ? PathKind::File : PathKind::Nothing;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
}
