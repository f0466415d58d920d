#pragma once

#include "checkdrive/program/ByteSource.h"

#include <cstdint>
#include <string>

// What the checker reads of a Windows program's resources by itself, as data, instead of handing
// a drive's file to Windows' own readers (version.dll, ExtractIconExW), which a crafted file
// crashed under Wine: the PE headers, the section table and the resource directory, each offset
// and count checked against what is there before it is used, reading only the few bytes each
// step needs. The cost is linear in what is read; nothing is allocated from a length the file
// claims beyond its bound.
class ProgramResources {
public:
    enum class State { Read, NotAProgram, NoResources, Damaged };

    explicit ProgramResources(const ByteSource& file);

    // Read: the headers hold and the resource directory's root was found.
    State GetState() const { return state; }

    // Where the resource of that numeric type and name lies, in its first language, as Windows'
    // FindResource finds it: false when there is none or its entry does not hold.
    bool Find(std::uint16_t type, std::uint16_t name, std::uint64_t* offset, std::uint32_t* size) const;

    // How many resources of that type the file has (named and numbered), 0 when none or when the
    // type's directory does not hold.
    unsigned Count(std::uint16_t type) const;

private:
    // A directory's entries, from its offset within the resource section; false when it does not lie
    // within the section.
    bool ReadDirectory(std::uint32_t at, std::string& entries, unsigned* named, unsigned* numbered) const;
    // The entry of that id in a directory: its target (a directory when *isDirectory).
    bool FindEntry(std::uint32_t directory, std::uint16_t id, std::uint32_t* target, bool* isDirectory) const;
    bool FileOffset(std::uint32_t rva, std::uint32_t size, std::uint64_t* offset) const;

    const ByteSource& file;
    State state = State::NotAProgram;
    std::string sections;  // the section table
    unsigned sectionCount = 0;
    std::uint32_t rootRva = 0;
    std::uint64_t rootOffset = 0;
    std::uint32_t rootSpan = 0;  // bytes of the resource section from the root on
};

// Resource types and names that the checker looks up.
inline constexpr std::uint16_t RESOURCE_ICON_GROUP = 14;
inline constexpr std::uint16_t RESOURCE_VERSION = 16;
inline constexpr std::uint16_t VERSION_RESOURCE_NAME = 1;

// The file version in a version resource's bytes: its root block ("VS_VERSION_INFO") within the
// bytes, its fixed part whole and signed. False when it does not hold.
bool FixedFileVersion(const std::string& resource, std::uint32_t* most, std::uint32_t* least);

// Whether the file is an icon file (.ico) whose directory holds: reserved 0, type 1, at least one
// image, each image's bytes within the file. Windows counts such a file as one icon.
bool IsIconFile(const ByteSource& file);
