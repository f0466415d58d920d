#include "checkdrive/program/ProgramResources.h"

namespace {

// Windows' loader takes no program of more sections.
const unsigned MOST_SECTIONS = 96;
const std::uint32_t SECTION_HEADER = 40;
const std::uint32_t DIRECTORY_HEADER = 16;
const std::uint32_t DIRECTORY_ENTRY = 8;
const std::uint32_t SUBDIRECTORY = 0x80000000u;
// An optional header with its sixteen data directories takes at most 240 bytes.
const std::uint16_t LONGEST_OPTIONAL_HEADER = 1024;
// The root block of a version resource is at most this long (its length is a 16-bit word).
const std::size_t VERSION_BLOCK = 0xFFFF;
const std::uint32_t FIXED_INFO_SIGNATURE = 0xFEEF04BD;
const std::size_t FIXED_INFO = 52;

std::uint16_t Word(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

std::uint32_t Dword(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(Word(bytes, at)) | (static_cast<std::uint32_t>(Word(bytes, at + 2)) << 16);
}

} // namespace

ProgramResources::ProgramResources(const ByteSource& source) : file(source)
{
    std::string dos;
    std::string header;
    if (!file.Read(0, 64, dos) || dos.compare(0, 2, "MZ") != 0) {
        return;
    }
    const std::uint32_t pe = Dword(dos, 0x3C);
    if (!file.Read(pe, 24, header) || header.compare(0, 4, std::string("PE\0\0", 4)) != 0) {
        return;
    }
    state = State::Damaged;
    sectionCount = Word(header, 6);
    const std::uint16_t optionalSize = Word(header, 20);
    std::string optional;
    if (sectionCount > MOST_SECTIONS || optionalSize < 2 || optionalSize > LONGEST_OPTIONAL_HEADER ||
        !file.Read(pe + 24ull, optionalSize, optional) ||
        !file.Read(pe + 24ull + optionalSize, sectionCount * SECTION_HEADER, sections)) {
        return;
    }
    const std::uint16_t magic = Word(optional, 0);
    const std::size_t directories = magic == 0x10B ? 96 : magic == 0x20B ? 112 : 0;
    if (directories == 0 || optional.size() < directories) {
        return;
    }
    // The resource table is the third data directory.
    const std::uint32_t count = Dword(optional, directories - 4);
    if (count < 3 || optional.size() < directories + 3 * 8) {
        state = State::NoResources;
        return;
    }
    rootRva = Dword(optional, directories + 16);
    if (rootRva == 0) {
        state = State::NoResources;
        return;
    }
    for (unsigned i = 0; i < sectionCount; ++i) {
        const std::size_t at = i * SECTION_HEADER;
        const std::uint32_t address = Dword(sections, at + 12);
        const std::uint32_t raw = Dword(sections, at + 16);
        const std::uint32_t pointer = Dword(sections, at + 20);
        if (rootRva >= address && rootRva - address < raw) {
            rootOffset = static_cast<std::uint64_t>(pointer) + (rootRva - address);
            rootSpan = raw - (rootRva - address);
            if (rootOffset >= file.Size()) {
                return;
            }
            if (rootSpan > file.Size() - rootOffset) {
                rootSpan = static_cast<std::uint32_t>(file.Size() - rootOffset);
            }
            std::string root;
            if (ReadDirectory(0, root, nullptr, nullptr)) {
                state = State::Read;
            }
            return;
        }
    }
}

bool ProgramResources::ReadDirectory(std::uint32_t at, std::string& entries, unsigned* named, unsigned* numbered) const
{
    std::string header;
    if (at > rootSpan || rootSpan - at < DIRECTORY_HEADER || !file.Read(rootOffset + at, DIRECTORY_HEADER, header)) {
        return false;
    }
    const unsigned names = Word(header, 12);
    const unsigned ids = Word(header, 14);
    const std::uint64_t size = static_cast<std::uint64_t>(names + ids) * DIRECTORY_ENTRY;
    if (size > rootSpan - at - DIRECTORY_HEADER ||
        !file.Read(rootOffset + at + DIRECTORY_HEADER, static_cast<std::size_t>(size), entries)) {
        return false;
    }
    if (named != nullptr) {
        *named = names;
        *numbered = ids;
    }
    return true;
}

bool ProgramResources::FindEntry(std::uint32_t directory, std::uint16_t id, std::uint32_t* target,
                                 bool* isDirectory) const
{
    std::string entries;
    unsigned named = 0;
    unsigned numbered = 0;
    if (!ReadDirectory(directory, entries, &named, &numbered)) {
        return false;
    }
    for (unsigned i = named; i < named + numbered; ++i) {
        const std::uint32_t name = Dword(entries, i * DIRECTORY_ENTRY);
        if ((name & SUBDIRECTORY) == 0 && name == id) {
            const std::uint32_t to = Dword(entries, i * DIRECTORY_ENTRY + 4);
            *target = to & ~SUBDIRECTORY;
            *isDirectory = (to & SUBDIRECTORY) != 0;
            return true;
        }
    }
    return false;
}

bool ProgramResources::FileOffset(std::uint32_t rva, std::uint32_t size, std::uint64_t* offset) const
{
    for (unsigned i = 0; i < sectionCount; ++i) {
        const std::size_t at = i * SECTION_HEADER;
        const std::uint32_t address = Dword(sections, at + 12);
        const std::uint32_t raw = Dword(sections, at + 16);
        if (rva >= address && rva - address < raw && size <= raw - (rva - address)) {
            *offset = static_cast<std::uint64_t>(Dword(sections, at + 20)) + (rva - address);
            return *offset <= file.Size() && size <= file.Size() - *offset;
        }
    }
    return false;
}

bool ProgramResources::Find(std::uint16_t type, std::uint16_t name, std::uint64_t* offset, std::uint32_t* size) const
{
    std::uint32_t names = 0;
    std::uint32_t languages = 0;
    bool directory = false;
    if (state != State::Read || !FindEntry(0, type, &names, &directory) || !directory ||
        !FindEntry(names, name, &languages, &directory) || !directory) {
        return false;
    }
    std::string entries;
    unsigned named = 0;
    unsigned numbered = 0;
    if (!ReadDirectory(languages, entries, &named, &numbered) || named + numbered == 0) {
        return false;
    }
    const std::uint32_t leaf = Dword(entries, 4);
    std::string data;
    if ((leaf & SUBDIRECTORY) != 0 || leaf > rootSpan || rootSpan - leaf < 16 || !file.Read(rootOffset + leaf, 16, data)) {
        return false;
    }
    *size = Dword(data, 4);
    return FileOffset(Dword(data, 0), *size, offset);
}

unsigned ProgramResources::Count(std::uint16_t type) const
{
    std::uint32_t names = 0;
    bool directory = false;
    std::string entries;
    unsigned named = 0;
    unsigned numbered = 0;
    if (state != State::Read || !FindEntry(0, type, &names, &directory) || !directory ||
        !ReadDirectory(names, entries, &named, &numbered)) {
        return 0;
    }
    return named + numbered;
}

bool FixedFileVersion(const std::string& resource, std::uint32_t* most, std::uint32_t* least)
{
    if (resource.size() < 6) {
        return false;
    }
    const std::size_t length = Word(resource, 0);
    const std::size_t valueLength = Word(resource, 2);
    if (length < 6 || length > resource.size() || length > VERSION_BLOCK) {
        return false;
    }
    // The key, a terminated UTF-16 text, then the value on a 4-byte boundary.
    std::size_t keyEnd = 6;
    while (keyEnd + 2 <= length && (resource[keyEnd] != 0 || resource[keyEnd + 1] != 0)) {
        keyEnd += 2;
    }
    const std::size_t value = (keyEnd + 2 + 3) & ~static_cast<std::size_t>(3);
    if (keyEnd + 2 > length || valueLength < FIXED_INFO || value + FIXED_INFO > length ||
        Dword(resource, value) != FIXED_INFO_SIGNATURE) {
        return false;
    }
    *most = Dword(resource, value + 8);
    *least = Dword(resource, value + 12);
    return true;
}

bool IsIconFile(const ByteSource& file)
{
    std::string header;
    std::string images;
    if (!file.Read(0, 6, header) || Word(header, 0) != 0 || Word(header, 2) != 1 || Word(header, 4) == 0 ||
        !file.Read(6, Word(header, 4) * 16u, images)) {
        return false;
    }
    for (std::size_t at = 0; at < images.size(); at += 16) {
        const std::uint64_t bytes = Dword(images, at + 8);
        const std::uint64_t offset = Dword(images, at + 12);
        if (bytes == 0 || offset > file.Size() || bytes > file.Size() - offset) {
            return false;
        }
    }
    return true;
}
