#include "checkdrive/program/ProgramFile.h"

#include "checkdrive/program/ProgramResources.h"
#include "checkdrive/text/DriveFile.h"

ProgramFile::ProgramFile(const std::wstring& path)
    : file(CreateFileW(ExtendedLengthPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
{
    LARGE_INTEGER length = {};
    if (!file) {
        error = GetLastError();
    } else if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        error = ERROR_BAD_FILE_TYPE;
    } else if (!GetFileSizeEx(file.get(), &length)) {
        error = GetLastError();
    } else if (static_cast<std::uint64_t>(length.QuadPart) > PROGRAM_SIZE_BOUND) {
        error = ERROR_FILE_TOO_LARGE;
    } else {
        size = static_cast<std::uint64_t>(length.QuadPart);
    }
    if (error != ERROR_SUCCESS) {
        file.reset();
    }
}

bool ProgramFile::Read(std::uint64_t offset, std::size_t count, std::string& bytes) const
{
    if (!file || offset > size || count > size - offset) {
        return false;
    }
    bytes.assign(count, '\0');
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    return count == 0 || (ReadFile(file.get(), &bytes[0], static_cast<DWORD>(count), &read, &at) && read == count);
}

FileVersionRead ReadProgramVersion(const std::wstring& path)
{
    FileVersionRead result;
    const ProgramFile file(path);
    if (file.GetError() != ERROR_SUCCESS) {
        result.error = file.GetError();
        return result;
    }
    const ProgramResources resources(file);
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    std::string block;
    std::uint32_t most = 0;
    std::uint32_t least = 0;
    switch (resources.GetState()) {
    case ProgramResources::State::NotAProgram:
        result.error = ERROR_BAD_EXE_FORMAT;
        return result;
    case ProgramResources::State::NoResources:
        result.error = ERROR_RESOURCE_TYPE_NOT_FOUND;
        return result;
    case ProgramResources::State::Damaged:
    case ProgramResources::State::Read:
        break;
    }
    if (!resources.Find(RESOURCE_VERSION, VERSION_RESOURCE_NAME, &offset, &size)) {
        result.error = resources.GetState() == ProgramResources::State::Read ? ERROR_RESOURCE_TYPE_NOT_FOUND
                                                                             : ERROR_RESOURCE_DATA_NOT_FOUND;
        return result;
    }
    // The root block's own length is a 16-bit word: nothing beyond is read.
    if (!file.Read(offset, size < 0xFFFF ? size : 0xFFFF, block) || !FixedFileVersion(block, &most, &least)) {
        result.error = ERROR_RESOURCE_DATA_NOT_FOUND;
        return result;
    }
    result.read = true;
    result.version = VersionFromHalves(most, least);
    return result;
}

unsigned CountIcons(const std::wstring& path)
{
    const ProgramFile file(path);
    if (file.GetError() != ERROR_SUCCESS) {
        return 0;
    }
    return IsIconFile(file) ? 1 : ProgramResources(file).Count(RESOURCE_ICON_GROUP);
}
