#pragma once

#include "checkdrive/report/Finding.h"

#include <string>
#include <vector>

// The text encodings an INI file of the drive can come in. Windows reads UTF-16LE with a byte
// order mark as Unicode and every other file in the PC's ANSI code page.
enum class FileEncoding {
    Ascii,        // only ASCII bytes: the same in every code page
    Utf16Le,      // with a byte order mark
    Utf16Be,      // with a byte order mark
    Utf16NoMark,  // zero bytes between the characters, but no mark
    Utf8WithMark,
    Utf8,
    Ansi,         // non-ASCII bytes that are not UTF-8
    Binary,       // zero bytes or control characters: not text
};

struct EncodingReport {
    FileEncoding encoding;
    // The first line that holds a non-ASCII or binary character, and how many lines do;
    // 0 when none.
    unsigned firstLine;
    unsigned lineCount;
    // A UTF-16 file whose last character has only one of its two bytes.
    bool oddLength;
    // A UTF-8 file with a mark whose first line is a section header: Windows reads the mark
    // as three characters in front of it, so that line heads no section.
    bool sectionBehindMark;
};

EncodingReport DetectEncoding(const std::string& bytes);

// The file's text for the line scan: UTF-16LE decoded, any other file byte by byte, which
// keeps the ASCII names and the line ends where they are.
std::wstring DecodeForScan(const std::string& bytes, FileEncoding encoding);

// What the encoding means for the file's reader ("the launcher", "Windows"); the texts
// name the file.
std::vector<Finding> EncodingFindings(const EncodingReport& report, const std::wstring& fileName,
                                      const std::wstring& reader);

// Binary files are not looked into any further, nor are files that Windows reads otherwise
// than this check would (UTF-8 with a mark, which Wine's reader honours and Windows' does not).
bool IsReadableText(FileEncoding encoding);
