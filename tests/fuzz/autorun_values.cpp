// autorun.inf's values as Windows' INI reader gives them (open=, icon=, label=), and names the
// checker guesses a typo's meaning from.
#include "FuzzInput.h"
#include "checkdrive/autorun/AutorunRules.h"
#include "checkdrive/config/KnownKeys.h"
#include "checkdrive/report/Finding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring value = Units(data, size);
    const std::wstring program = ProgramOfOpenValue(value);
    PlaceOnDrive(program);
    FolderOfDrivePath(program);
    NamesLauncher(program);
    const IconValue icon = ParseIconValue(value);
    PlaceOnDrive(icon.file);
    LabelFindings(value, 1);
    Quoted(value);
    LikelySection(value);
    for (KnownSection section : {KnownSection::Device, KnownSection::DeviceError, KnownSection::None}) {
        LikelyKey(section, value);
        IsKnownKey(section, value);
    }
    return 0;
}
