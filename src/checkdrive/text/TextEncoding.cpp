#include "checkdrive/text/TextEncoding.h"

#include "checkdrive/text/TextLines.h"

#include <algorithm>

namespace {

const wchar_t* const SAVE_AS = L" Save it as UTF-16LE with a byte order mark.";

bool StartsWith(const std::string& bytes, const char* mark, std::size_t length)
{
    return bytes.size() >= length && bytes.compare(0, length, mark, length) == 0;
}

// Tab, line ends, form feed and the old end-of-file mark are what text files hold besides
// printable characters.
bool IsBinaryUnit(unsigned unit)
{
    return unit < 0x20 && unit != '\t' && unit != '\n' && unit != '\r' && unit != 0x0C && unit != 0x1A;
}

unsigned UnitValue(char unit)
{
    return static_cast<unsigned char>(unit);
}

unsigned UnitValue(wchar_t unit)
{
    return static_cast<unsigned>(unit);
}

// Reports the first line with a unit that `marks` picks, and how many lines have one.
template <typename Units, typename Predicate>
void FindMarkedLines(const Units& units, std::size_t start, Predicate marks, EncodingReport& report)
{
    ForEachLine(units, start, [&](unsigned line, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            if (marks(UnitValue(units[i]))) {
                if (report.firstLine == 0) {
                    report.firstLine = line;
                }
                ++report.lineCount;
                return;
            }
        }
    });
}

std::size_t Utf8SequenceLength(const std::string& bytes, std::size_t i)
{
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (i + length > bytes.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
            return 0;
        }
    }
    return length;
}

bool IsUtf8(const std::string& bytes, std::size_t start)
{
    std::size_t i = start;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = Utf8SequenceLength(bytes, i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

// UTF-16 of mostly ASCII text has a zero in every other byte.
bool LooksLikeUtf16(const std::string& bytes)
{
    std::size_t zerosEven = 0;
    std::size_t zerosOdd = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\0') {
            ++((i % 2 == 0) ? zerosEven : zerosOdd);
        }
    }
    const std::size_t pairs = bytes.size() / 2;
    return (zerosOdd * 2 > pairs && zerosEven == 0) || (zerosEven * 2 > pairs && zerosOdd == 0);
}

std::wstring DecodeUtf16Le(const std::string& bytes)
{
    std::wstring text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return text;
}

// "non-ASCII characters here and on 2 more lines", where "here" is the finding's line; or,
// for a finding on another line, "non-ASCII characters on line 12 and on 2 more lines".
std::wstring LinesPart(const EncodingReport& report, unsigned findingLine)
{
    const bool here = findingLine == report.firstLine;
    std::wstring text = L"non-ASCII characters";
    if (!here) {
        text += L" on line " + std::to_wstring(report.firstLine);
    }
    if (report.lineCount > 1) {
        text += (here ? L" here and on " : L" and on ") + std::to_wstring(report.lineCount - 1) + L" more line" +
                (report.lineCount > 2 ? L"s" : L"");
    }
    return text;
}

} // namespace

EncodingReport DetectEncoding(const std::string& bytes)
{
    EncodingReport report{FileEncoding::Ascii, 0, 0, false, false};
    if (StartsWith(bytes, "\xFF\xFE", 2)) {
        report.encoding = FileEncoding::Utf16Le;
        report.oddLength = bytes.size() % 2 != 0;
        FindMarkedLines(DecodeUtf16Le(bytes), 0, IsBinaryUnit, report);
        if (report.firstLine != 0) {
            report.encoding = FileEncoding::Binary;
        }
        return report;
    }
    if (StartsWith(bytes, "\xFE\xFF", 2)) {
        report.encoding = FileEncoding::Utf16Be;
        return report;
    }
    if (LooksLikeUtf16(bytes)) {
        report.encoding = FileEncoding::Utf16NoMark;
        return report;
    }
    const bool utf8Mark = StartsWith(bytes, "\xEF\xBB\xBF", 3);
    const std::size_t start = utf8Mark ? 3 : 0;
    FindMarkedLines(bytes, start, IsBinaryUnit, report);
    if (report.firstLine != 0) {
        report.encoding = FileEncoding::Binary;
        return report;
    }
    FindMarkedLines(bytes, start, [](unsigned unit) { return unit >= 0x80; }, report);
    if (utf8Mark) {
        report.encoding = IsUtf8(bytes, start) ? FileEncoding::Utf8WithMark : FileEncoding::Ansi;
        const std::size_t first = bytes.find_first_not_of(" \t", start);
        report.sectionBehindMark = report.encoding == FileEncoding::Utf8WithMark && first != std::string::npos &&
                                   bytes[first] == '[';
    } else if (report.firstLine != 0) {
        report.encoding = IsUtf8(bytes, 0) ? FileEncoding::Utf8 : FileEncoding::Ansi;
    }
    return report;
}

std::wstring DecodeForScan(const std::string& bytes, FileEncoding encoding)
{
    if (encoding == FileEncoding::Utf16Le) {
        return DecodeUtf16Le(bytes);
    }
    std::wstring text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]));
    }
    return text;
}

bool IsReadableText(FileEncoding encoding)
{
    return encoding != FileEncoding::Binary && encoding != FileEncoding::Utf16Be &&
           encoding != FileEncoding::Utf16NoMark && encoding != FileEncoding::Utf8WithMark;
}

std::vector<Finding> EncodingFindings(const EncodingReport& report, const std::wstring& name,
                                      const std::wstring& reader)
{
    const unsigned line = report.firstLine;
    std::vector<Finding> findings;
    switch (report.encoding) {
    case FileEncoding::Ascii:
        findings.push_back({Severity::Info, 0, name + L" is plain ASCII: read alike on every PC."});
        break;
    case FileEncoding::Utf16Le:
        findings.push_back({Severity::Info, 0, name + L" is UTF-16LE with a byte order mark: "
                                               L"read alike on every PC."});
        if (report.oddLength) {
            findings.push_back({Severity::Warning, 0, name + L" ends in half a character (an odd "
                                                      L"number of bytes); the last byte is lost."});
        }
        break;
    case FileEncoding::Utf16Be:
        findings.push_back({Severity::Error, 0, name + L" is UTF-16 big-endian; " + reader +
                                                    L" needs the little-endian form." + SAVE_AS});
        break;
    case FileEncoding::Utf16NoMark:
        findings.push_back({Severity::Error, 0, name + L" looks like UTF-16 without a byte order mark: Windows "
                                                    L"reads it as ANSI text and finds nothing in it." + SAVE_AS});
        break;
    case FileEncoding::Utf8WithMark: {
        std::wstring text = name + L" is UTF-8 with a byte order mark. Windows does not take the mark "
                            L"for one: it reads the file in the PC's ANSI code page, with the mark as three "
                            L"characters at the start of line 1";
        if (report.sectionBehindMark) {
            text += L", so the section header there heads no section and " + reader +
                    L" does not see the keys under it";
        }
        const unsigned findingLine = report.sectionBehindMark ? 1 : line;
        if (line != 0) {
            text += L"; the " + LinesPart(report, findingLine) + L" come out garbled";
        }
        findings.push_back({Severity::Error, findingLine,
                            text + L"." + SAVE_AS + L" Not checked further: this check would read the file "
                                                    L"otherwise than Windows does."});
        break;
    }
    case FileEncoding::Utf8:
        findings.push_back({Severity::Error, line,
                            name + L" is UTF-8 without a byte order mark, with " + LinesPart(report, line) +
                                L". Windows reads the file in the PC's ANSI code page, so these texts "
                                L"come out garbled." + SAVE_AS});
        break;
    case FileEncoding::Ansi:
        findings.push_back({Severity::Error, line,
                            name + L" is in an ANSI code page, with " + LinesPart(report, line) +
                                L". Windows reads the file in the code page of the PC it runs on, so "
                                L"these texts come out garbled on PCs with another one." + SAVE_AS});
        break;
    case FileEncoding::Binary:
        findings.push_back({Severity::Error, line, name + L" holds zero bytes or control characters: "
                                                   L"it is not a text file. Not checked further."});
        break;
    }
    return findings;
}
