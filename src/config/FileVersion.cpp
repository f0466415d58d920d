#include "config/FileVersion.h"

#include <winver.h>

#include <vector>

namespace {

// The error of a failed call, or the one that says what is missing when the call left none.
DWORD LastErrorOr(DWORD fallback)
{
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? error : fallback;
}

} // namespace

FileVersionRead ReadFileVersion(const std::wstring& path)
{
    FileVersionRead result;
    DWORD unused = 0;
    SetLastError(ERROR_SUCCESS);
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &unused);
    if (size == 0) {
        result.error = LastErrorOr(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return result;
    }
    std::vector<BYTE> data(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data())) {
        result.error = LastErrorOr(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return result;
    }
    void* block = nullptr;
    UINT length = 0;
    // A resource without the fixed part, or with a damaged one, tells no version.
    if (!VerQueryValueW(data.data(), L"\\", &block, &length) || block == nullptr || length < sizeof(VS_FIXEDFILEINFO)) {
        result.error = ERROR_RESOURCE_DATA_NOT_FOUND;
        return result;
    }
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(block);
    if (fixed->dwSignature != VS_FFI_SIGNATURE) {
        result.error = ERROR_RESOURCE_DATA_NOT_FOUND;
        return result;
    }
    result.read = true;
    result.version = VersionFromHalves(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    return result;
}
