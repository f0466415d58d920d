#include "launch/InstallerFolder.h"

#include "common/TextRules.h"
#include "common/UniqueHandle.h"
#include "launch/PathText.h"
#include "launch/SignatureRule.h"

FolderListing ListFolder(const std::wstring& folder)
{
    FolderListing listing;
    WIN32_FIND_DATAW found = {};
    const UniqueFindHandle search(FindFirstFileW((folder + L"*").c_str(), &found));
    if (!search) {
        listing.end = GetLastError();
        return listing;
    }
    do {
        listing.entries.push_back(
            {found.cFileName, found.cAlternateFileName, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(search.get(), &found));
    listing.end = GetLastError();
    return listing;
}

FolderListing (*ListFolderForWalk)(const std::wstring& folder) = ListFolder;

namespace {

// What one of an entry's names makes of it: false for a name by which the installer neither
// loads nor opens it.
bool JudgeName(const std::wstring& name, bool isFolder, const std::wstring& installerPath, NeighbourKind& kind)
{
    if (RedirectsProgram(name, installerPath)) {
        kind = NeighbourKind::Redirects;
    } else if (isFolder) {
        return false;
    } else if (IsProgramConfiguration(name)) {
        kind = NeighbourKind::Configuration;
    } else if (CarriesCode(name)) {
        kind = NeighbourKind::MustCarryKey;
    } else {
        return false;
    }
    return true;
}

} // namespace

InstallerFolder JudgeInstallerFolder(FolderListing listing, const std::wstring& installerPath)
{
    InstallerFolder judged;
    judged.folder = FolderOfPath(installerPath);
    if (listing.end != ERROR_NO_MORE_FILES) {
        judged.listingError = listing.end;
        return judged;
    }
    const std::wstring installerName = installerPath.substr(judged.folder.size());
    for (FolderEntry& entry : listing.entries) {
        if (EqualsIgnoringAsciiCase(entry.name, installerName) || EqualsIgnoringAsciiCase(entry.shortName, installerName)) {
            continue;
        }
        if (JudgeName(entry.name, entry.isFolder, installerPath, entry.kind)) {
            entry.shortName.clear();
        } else if (entry.shortName.empty() || !JudgeName(entry.shortName, entry.isFolder, installerPath, entry.kind)) {
            continue;
        }
        judged.neighbours.push_back(std::move(entry));
    }
    return judged;
}

InstallerFolder WalkInstallerFolder(const std::wstring& installerPath)
{
    return JudgeInstallerFolder(ListFolderForWalk(FolderOfPath(installerPath)), installerPath);
}

std::wstring NeighbourName(const FolderEntry& neighbour)
{
    std::wstring name = neighbour.name;
    if (!neighbour.shortName.empty()) {
        name.append(L" (its 8.3 name ").append(neighbour.shortName).append(L")");
    }
    return name;
}
