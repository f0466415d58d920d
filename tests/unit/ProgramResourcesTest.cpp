#include "checkdrive/program/BytesInMemory.h"
#include "checkdrive/program/CompoundFile.h"
#include "checkdrive/program/ProgramResources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace {

void PutWord(std::string& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void PutDword(std::string& bytes, std::size_t at, std::uint32_t value)
{
    PutWord(bytes, at, static_cast<std::uint16_t>(value & 0xFFFF));
    PutWord(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

// Where the parts of the program below lie in its file.
const std::size_t PE = 0x40;
const std::size_t OPTIONAL = PE + 24;
const std::size_t SECTIONS = OPTIONAL + 224;
const std::size_t RSRC = 0x200;
const std::uint32_t RSRC_RVA = 0x1000;
const std::size_t ROOT = RSRC;                   // two types: icon groups and versions
const std::size_t ICON_GROUPS = ROOT + 32;       // three names
const std::size_t VERSION_NAMES = ICON_GROUPS + 16 + 3 * 8;
const std::size_t LANGUAGES = VERSION_NAMES + 24;  // one language
const std::size_t DATA_ENTRY = LANGUAGES + 24;
const std::size_t VERSION = DATA_ENTRY + 16;     // VS_VERSION_INFO: header, key, fixed part
const std::size_t FIXED = VERSION + 40;
const std::size_t END = FIXED + 52;

// The smallest program that Windows' readers take a version (2.1.3.4) and three icon groups
// from: a 32-bit PE file with one section, .rsrc, written by hand.
std::string SmallProgram()
{
    std::string p(END, '\0');
    p[0] = 'M';
    p[1] = 'Z';
    PutDword(p, 0x3C, PE);
    p.replace(PE, 4, std::string("PE\0\0", 4));
    PutWord(p, PE + 4, 0x14C);
    PutWord(p, PE + 6, 1);
    PutWord(p, PE + 20, 224);
    PutWord(p, OPTIONAL, 0x10B);
    PutDword(p, OPTIONAL + 92, 16);
    PutDword(p, OPTIONAL + 96 + 16, RSRC_RVA);
    PutDword(p, OPTIONAL + 96 + 20, static_cast<std::uint32_t>(END - RSRC));
    p.replace(SECTIONS, 5, ".rsrc");
    PutDword(p, SECTIONS + 8, static_cast<std::uint32_t>(END - RSRC));
    PutDword(p, SECTIONS + 12, RSRC_RVA);
    PutDword(p, SECTIONS + 16, static_cast<std::uint32_t>(END - RSRC));
    PutDword(p, SECTIONS + 20, RSRC);
    const auto directory = [&](std::size_t at, unsigned ids) { PutWord(p, at + 14, static_cast<std::uint16_t>(ids)); };
    const auto entry = [&](std::size_t at, std::uint32_t id, std::size_t to, bool isDirectory) {
        PutDword(p, at, id);
        PutDword(p, at + 4, static_cast<std::uint32_t>(to - RSRC) | (isDirectory ? 0x80000000u : 0));
    };
    directory(ROOT, 2);
    entry(ROOT + 16, 14, ICON_GROUPS, true);
    entry(ROOT + 24, 16, VERSION_NAMES, true);
    directory(ICON_GROUPS, 3);
    for (unsigned i = 0; i < 3; ++i) {
        entry(ICON_GROUPS + 16 + 8 * i, i + 1, LANGUAGES, true);
    }
    directory(VERSION_NAMES, 1);
    entry(VERSION_NAMES + 16, 1, LANGUAGES, true);
    directory(LANGUAGES, 1);
    entry(LANGUAGES + 16, 0x409, DATA_ENTRY, false);
    PutDword(p, DATA_ENTRY, static_cast<std::uint32_t>(RSRC_RVA + VERSION - RSRC));
    PutDword(p, DATA_ENTRY + 4, static_cast<std::uint32_t>(END - VERSION));
    PutWord(p, VERSION, static_cast<std::uint16_t>(END - VERSION));
    PutWord(p, VERSION + 2, 52);
    const std::wstring key = L"VS_VERSION_INFO";
    for (std::size_t i = 0; i < key.size(); ++i) {
        PutWord(p, VERSION + 6 + 2 * i, static_cast<std::uint16_t>(key[i]));
    }
    PutDword(p, FIXED, 0xFEEF04BD);
    PutDword(p, FIXED + 8, 0x00020001);
    PutDword(p, FIXED + 12, 0x00030004);
    return p;
}

struct ProgramCase {
    const char* name;
    std::function<void(std::string&)> change;
    ProgramResources::State state;
    bool versionRead;
    unsigned iconGroups;
};

using State = ProgramResources::State;

const ProgramCase PROGRAM_CASES[] = {
    {"whole", [](std::string&) {}, State::Read, true, 3},
    {"no_mz", [](std::string& p) { p[0] = 'N'; }, State::NotAProgram, false, 0},
    {"two_bytes", [](std::string& p) { p.resize(2); }, State::NotAProgram, false, 0},
    {"pe_header_beyond_the_file", [](std::string& p) { PutDword(p, 0x3C, 0xFFFFFFF0); }, State::NotAProgram, false, 0},
    {"more_sections_than_windows_loads", [](std::string& p) { PutWord(p, PE + 6, 97); }, State::Damaged, false, 0},
    {"optional_header_longer_than_the_file", [](std::string& p) { PutWord(p, PE + 20, 1000); }, State::Damaged, false, 0},
    {"unknown_optional_header", [](std::string& p) { PutWord(p, OPTIONAL, 0x107); }, State::Damaged, false, 0},
    {"no_resource_table", [](std::string& p) { PutDword(p, OPTIONAL + 96 + 16, 0); }, State::NoResources, false, 0},
    {"two_data_directories", [](std::string& p) { PutDword(p, OPTIONAL + 92, 2); }, State::NoResources, false, 0},
    {"resources_in_no_section", [](std::string& p) { PutDword(p, OPTIONAL + 96 + 16, 0x9000); }, State::Damaged, false, 0},
    {"section_beyond_the_file", [](std::string& p) { PutDword(p, SECTIONS + 20, 0x7FFFFFF0); }, State::Damaged, false, 0},
    {"root_claims_more_entries_than_its_section", [](std::string& p) { PutWord(p, ROOT + 14, 0xFFFF); },
     State::Damaged, false, 0},
    {"icon_groups_claim_more_than_the_section", [](std::string& p) { PutWord(p, ICON_GROUPS + 12, 0xFFFF); },
     State::Read, true, 0},
    {"version_type_points_past_the_section", [](std::string& p) { PutDword(p, ROOT + 28, 0x80FFFFF0); },
     State::Read, false, 3},
    {"language_is_a_directory", [](std::string& p) { PutDword(p, LANGUAGES + 20, 0x80000000u); }, State::Read, false, 3},
    {"data_beyond_the_file", [](std::string& p) { PutDword(p, DATA_ENTRY + 4, 0x7FFFFFFF); }, State::Read, false, 3},
    {"block_longer_than_its_data", [](std::string& p) { PutWord(p, VERSION, 0xFFFF); }, State::Read, false, 3},
    {"key_without_its_end", [](std::string& p) { p.replace(VERSION + 6, END - VERSION - 6, END - VERSION - 6, 'A'); },
     State::Read, false, 3},
    {"fixed_part_cut_short", [](std::string& p) { PutWord(p, VERSION + 2, 51); }, State::Read, false, 3},
    {"fixed_part_unsigned", [](std::string& p) { PutDword(p, FIXED, 0xFEEF04BC); }, State::Read, false, 3},
};

class ProgramTest : public testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramTest, ReadsWhatHoldsAndNothingBeyondIt)
{
    const ProgramCase& c = GetParam();
    std::string program = SmallProgram();
    c.change(program);
    const BytesInMemory file(program);
    const ProgramResources resources(file);
    EXPECT_EQ(c.state, resources.GetState());
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t most = 0;
    std::uint32_t least = 0;
    std::string block;
    const bool read = resources.Find(RESOURCE_VERSION, VERSION_RESOURCE_NAME, &offset, &size) &&
                      file.Read(offset, size, block) && FixedFileVersion(block, &most, &least);
    EXPECT_EQ(c.versionRead, read);
    if (c.versionRead) {
        EXPECT_EQ(0x00020001u, most);
        EXPECT_EQ(0x00030004u, least);
    }
    EXPECT_EQ(c.iconGroups, resources.Count(RESOURCE_ICON_GROUP));
    EXPECT_FALSE(IsIconFile(file));
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramTest, testing::ValuesIn(PROGRAM_CASES),
                         [](const testing::TestParamInfo<ProgramCase>& info) { return info.param.name; });

// An icon file of two images: the directory, then the images' bytes.
std::string IconFile()
{
    std::string icon(6 + 2 * 16 + 40 + 40, '\0');
    PutWord(icon, 2, 1);
    PutWord(icon, 4, 2);
    for (unsigned i = 0; i < 2; ++i) {
        PutDword(icon, 6 + 16 * i + 8, 40);
        PutDword(icon, 6 + 16 * i + 12, 6 + 32 + 40 * i);
    }
    return icon;
}

TEST(IconFile, CountsOnlyWhenItsDirectoryHolds)
{
    const struct {
        const char* name;
        std::function<void(std::string&)> change;
        bool icon;
    } cases[] = {
        {"whole", [](std::string&) {}, true},
        {"a cursor", [](std::string& i) { PutWord(i, 2, 2); }, false},
        {"no images", [](std::string& i) { PutWord(i, 4, 0); }, false},
        {"more images than the file", [](std::string& i) { PutWord(i, 4, 0xFFFF); }, false},
        {"an image beyond the file", [](std::string& i) { PutDword(i, 6 + 16 + 12, 0xFFFFFFF0); }, false},
        {"an image of no bytes", [](std::string& i) { PutDword(i, 6 + 8, 0); }, false},
        {"cut in the directory", [](std::string& i) { i.resize(10); }, false},
    };
    for (const auto& c : cases) {
        std::string icon = IconFile();
        c.change(icon);
        EXPECT_EQ(c.icon, IsIconFile(BytesInMemory(icon))) << c.name;
        EXPECT_EQ(ProgramResources::State::NotAProgram, ProgramResources(BytesInMemory(icon)).GetState()) << c.name;
    }
}

} // namespace

namespace {

// A compound file's header as Windows Installer packages have it (version 3, 512-byte sectors),
// with one allocation-table sector (0) and the directory in sector 1, then four sectors.
std::string CompoundFile()
{
    std::string file(512 * 5, '\0');
    file.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    PutWord(file, 24, 0x3E);
    PutWord(file, 26, 3);
    PutWord(file, 28, 0xFFFE);
    PutWord(file, 30, 9);
    PutWord(file, 32, 6);
    PutDword(file, 44, 1);
    PutDword(file, 48, 1);
    PutDword(file, 56, 4096);
    PutDword(file, 60, 0xFFFFFFFE);
    PutDword(file, 68, 0xFFFFFFFE);
    PutDword(file, 76, 0);
    for (unsigned i = 1; i < 109; ++i) {
        PutDword(file, 76 + 4 * i, 0xFFFFFFFF);
    }
    return file;
}

TEST(CompoundFile, HandedToWindowsInstallerOnlyWhenItsHeaderHolds)
{
    const struct {
        const char* name;
        std::function<void(std::string&)> change;
        bool holds;
    } cases[] = {
        {"whole", [](std::string&) {}, true},
        {"another signature", [](std::string& f) { f[7] = 0; }, false},
        {"big-endian", [](std::string& f) { PutWord(f, 28, 0xFEFF); }, false},
        {"version 4 with small sectors", [](std::string& f) { PutWord(f, 26, 4); }, false},
        {"sectors of 64 KiB", [](std::string& f) { PutWord(f, 30, 16); }, false},
        {"another mini sector", [](std::string& f) { PutWord(f, 32, 7); }, false},
        {"another mini stream cutoff", [](std::string& f) { PutDword(f, 56, 0x7FFFFFFF); }, false},
        {"no allocation table", [](std::string& f) { PutDword(f, 44, 0); }, false},
        {"more table sectors than the file", [](std::string& f) { PutDword(f, 44, 0xFFFFFF); }, false},
        {"directory beyond the file", [](std::string& f) { PutDword(f, 48, 9); }, false},
        {"a table sector beyond the file", [](std::string& f) { PutDword(f, 76, 0x10000); }, false},
        {"a listed sector not free", [](std::string& f) { PutDword(f, 80, 3); }, false},
        {"more tables without their sectors", [](std::string& f) { PutDword(f, 72, 2); }, false},
        {"cut within the header", [](std::string& f) { f.resize(600); }, false},
        {"a program", [](std::string& f) { f.replace(0, 2, "MZ"); }, false},
    };
    for (const auto& c : cases) {
        std::string file = CompoundFile();
        c.change(file);
        std::wstring why;
        EXPECT_EQ(c.holds, CompoundFileHeaderHolds(BytesInMemory(file), &why)) << c.name;
        EXPECT_EQ(c.holds, why.empty()) << c.name;
    }
}

} // namespace
