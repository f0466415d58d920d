// A drive's INI file from its bytes to its layout's findings, as the checker takes the
// configuration and autorun.inf: encoding, lines, structure, the lines of the keys it looks up.
#include "FuzzInput.h"
#include "checkdrive/autorun/AutorunRules.h"
#include "checkdrive/config/StructureRules.h"
#include "checkdrive/report/Finding.h"
#include "checkdrive/text/IniScan.h"
#include "checkdrive/text/TextEncoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes = Bytes(data, size);
    const EncodingReport report = DetectEncoding(bytes);
    if (!IsReadableText(report.encoding)) {
        return 0;
    }
    const std::vector<IniLine> lines = ScanIniLines(DecodeForScan(bytes, report.encoding));
    for (const std::vector<Finding>& findings : {StructureFindings(lines), AutorunStructureFindings(lines)}) {
        for (const Finding& finding : findings) {
            FormatFinding(finding);
        }
        FormatSummary(findings);
    }
    for (const wchar_t* key : {L"CmdName", L"AppVersion", L"Default"}) {
        LineOfKey(lines, L"Device", key);
    }
    LineOfKey(lines, L"autorun", L"open");
    return 0;
}
