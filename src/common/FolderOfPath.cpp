#include "common/FolderOfPath.h"

std::wstring CutAfterLastBackslash(const std::wstring& path)
{
    if (path.empty()) {
        return path;
    }
    std::size_t end = path.size() - 1;
    while (end > 0 && path[end] != L'\\') {
        --end;
    }
    return path.substr(0, end + 1);
}
