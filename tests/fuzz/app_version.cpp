// AppVersion as written in the configuration.
#include "FuzzInput.h"
#include "config/AppVersion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PackedVersion version = 0;
    if (ParseAppVersion(Units(data, size), &version)) {
        VersionText(version);
    }
    return 0;
}
