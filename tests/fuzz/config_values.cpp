// The configuration's values as Windows' INI reader gives them to the checker (any text, up to
// the reader's bound) and the file's lines: the value, version and box findings.
#include "FuzzInput.h"
#include "checkdrive/config/ConfigReading.h"
#include "checkdrive/config/KnownKeys.h"
#include "checkdrive/config/ValueRules.h"
#include "checkdrive/config/VersionRules.h"
#include "checkdrive/text/IniScan.h"
#include "config/ConfigValues.h"

namespace {

// Past the last field it returns empty text and leaves next where it is, so a short input fills
// the remaining settings with empty text.
std::wstring Field(const std::vector<std::wstring>& fields, std::size_t& next)
{
    return next < fields.size() ? fields[next++] : std::wstring();
}

// Takes one field for the default and one per launcher language, moving next past them; a language
// with an empty field keeps it in ownTexts but gets the default in boxTexts.
LanguageTexts Texts(const std::vector<std::wstring>& fields, std::size_t& next)
{
    LanguageTexts texts;
    texts.defaultText = Field(fields, next);
    for (std::size_t i = 0; i < LauncherLanguageCodes().size(); ++i) {
        texts.ownTexts.push_back(Field(fields, next));
        texts.boxTexts.push_back(texts.ownTexts.back().empty() ? texts.defaultText : texts.ownTexts.back());
    }
    return texts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first two bytes are switches, so the text starts at the third.
    if (size < 2) {
        return 0;
    }
    const std::vector<std::wstring> fields = Fields(Units(data + 2, size - 2));
    std::size_t next = 0;
    ConfigReading r;
    // The order of these reads is the input's format: moving one changes what an existing input
    // means.
    r.force = Field(fields, next);
    r.checkForced = (data[0] & 1) != 0;
    r.vidText = Field(fields, next);
    r.pidText = Field(fields, next);
    r.vid = ValueOrDefault(r.vidText, DEFAULT_VID);
    r.pid = ValueOrDefault(r.pidText, DEFAULT_PID);
    r.appName = Field(fields, next);
    r.cmdName = Field(fields, next);
    r.cmdParam = Field(fields, next);
    r.log = Field(fields, next);
    r.logOn = IsLogOn(r.log);
    r.appVersion = Field(fields, next);
    r.deviceError = Texts(fields, next);
    r.installError = Texts(fields, next);
    std::wstring rest;
    while (next < fields.size()) {
        // Fields removed the line feeds; ScanIniLines gets them back.
        rest += Field(fields, next) + L"\n";
    }
    const std::vector<IniLine> lines = ScanIniLines(rest);
    // The remainder keeps the cast within 0 to 4: a byte of 7 gives 2.
    const InstallerFile installer = static_cast<InstallerFile>(data[1] % 5);
    ValueFindings(r, lines, installer);
    FileVersionRead version;
    version.read = (data[0] & 2) != 0;
    // Cast first, since a shift by 40 would overflow a 32-bit int.
    version.version = static_cast<PackedVersion>(data[1]) << 40;
    // With data[0] at 2 the rules get null; at 4, a version whose read is false.
    AppVersionFindings(r, lines, (data[0] & 4) != 0 ? &version : nullptr);
    DescribeSettings(r);
    BoxLines(r);
    SilencesElevationPrompt(r.cmdName, r.cmdParam);
    return 0;
}
