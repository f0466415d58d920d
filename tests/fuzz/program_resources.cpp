// A program or icon file of the drive as the checker reads it by itself: the installer's version,
// the icons autorun.inf's icon= names.
#include "FuzzInput.h"
#include "checkdrive/program/BytesInMemory.h"
#include "checkdrive/program/ProgramResources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const BytesInMemory file(Bytes(data, size));
    const ProgramResources resources(file);
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    std::string block;
    std::uint32_t most = 0;
    std::uint32_t least = 0;
    if (resources.Find(RESOURCE_VERSION, VERSION_RESOURCE_NAME, &offset, &length) &&
        file.Read(offset, length < 0xFFFF ? length : 0xFFFF, block)) {
        FixedFileVersion(block, &most, &least);
    }
    resources.Count(RESOURCE_ICON_GROUP);
    IsIconFile(file);
    return 0;
}
