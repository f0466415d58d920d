// A Windows Installer package's compound-file header, checked before Windows Installer reads it.
#include "FuzzInput.h"
#include "checkdrive/program/BytesInMemory.h"
#include "checkdrive/program/CompoundFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::wstring why;
    CompoundFileHeaderHolds(BytesInMemory(Bytes(data, size)), &why);
    return 0;
}
