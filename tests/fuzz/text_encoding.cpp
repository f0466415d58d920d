// The encoding of a drive's INI file (the configuration, autorun.inf) as the checker tells it.
#include "FuzzInput.h"
#include "checkdrive/text/TextEncoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes = Bytes(data, size);
    const EncodingReport report = DetectEncoding(bytes);
    EncodingFindings(report, L"TolvaDevice.Inf", L"the launcher");
    if (IsReadableText(report.encoding)) {
        DecodeForScan(bytes, report.encoding);
    }
    return 0;
}
