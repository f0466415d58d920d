#include "checkdrive/program/CompoundFile.h"

#include <cstdint>

namespace {

const char SIGNATURE[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
const std::uint32_t HEADER = 512;
// Sector numbers at or above this are marks (free, end of chain, a table's own), not sectors.
const std::uint32_t MARKS = 0xFFFFFFFA;
const std::uint32_t END_OF_CHAIN = 0xFFFFFFFE;
const std::uint32_t FREE = 0xFFFFFFFF;
const unsigned HEADER_TABLE_SECTORS = 109;

std::uint32_t Dword(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

std::uint16_t Word(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

bool Fails(std::wstring* why, const wchar_t* what)
{
    *why = what;
    return false;
}

} // namespace

bool CompoundFileHeaderHolds(const ByteSource& file, std::wstring* why)
{
    std::string header;
    if (!file.Read(0, HEADER, header) || header.compare(0, 8, std::string(SIGNATURE, 8)) != 0) {
        return Fails(why, L"it does not start as a compound file");
    }
    const std::uint16_t major = Word(header, 26);
    const std::uint16_t shift = Word(header, 30);
    if (Word(header, 28) != 0xFFFE || !((major == 3 && shift == 9) || (major == 4 && shift == 12)) ||
        Word(header, 32) != 6 || Dword(header, 56) != 4096) {
        return Fails(why, L"its compound-file header gives a byte order or sector sizes that no compound file has");
    }
    const std::uint64_t sector = 1ull << shift;
    // Version 4 files give their header a whole 4096-byte sector.
    const std::uint64_t first = major == 4 ? sector : HEADER;
    if (file.Size() < first + sector) {
        return Fails(why, L"it ends within its compound-file header");
    }
    const std::uint64_t sectors = (file.Size() - first + sector - 1) / sector;
    const std::uint32_t tableSectors = Dword(header, 44);
    const std::uint32_t directory = Dword(header, 48);
    const std::uint32_t miniTable = Dword(header, 60);
    const std::uint32_t miniTableSectors = Dword(header, 64);
    const std::uint32_t extraTable = Dword(header, 68);
    const std::uint32_t extraTableSectors = Dword(header, 72);
    const auto inFile = [&](std::uint32_t number) { return number < MARKS && number < sectors; };
    const auto chainStart = [&](std::uint32_t number) { return number == END_OF_CHAIN || inFile(number); };
    if (tableSectors == 0 || tableSectors > sectors || miniTableSectors > sectors || extraTableSectors > sectors ||
        !inFile(directory) || !chainStart(miniTable) || !chainStart(extraTable) ||
        (extraTableSectors == 0) != (extraTable == END_OF_CHAIN)) {
        return Fails(why, L"its compound-file header names tables or a directory beyond the file's end");
    }
    // The allocation table's first sectors are listed in the header itself.
    for (unsigned i = 0; i < HEADER_TABLE_SECTORS; ++i) {
        const std::uint32_t number = Dword(header, 76 + 4 * i);
        if (i < tableSectors ? !inFile(number) : number != FREE) {
            return Fails(why, L"its compound-file header lists allocation-table sectors beyond the file's end");
        }
    }
    return true;
}
