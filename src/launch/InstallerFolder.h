#pragma once

#include <windows.h>

#include <string>
#include <vector>

// What a file beside the installer is to a signed launcher.
enum class NeighbourKind {
    // A program or a Windows Installer file that the installer may load, run or open as its own:
    // it must carry the launcher's key.
    MustCarryKey,
    // The installer's NAME.local or NAME.manifest, which change the DLLs that it loads.
    Redirects,
    // A program's .config (a .NET program's assemblies may be sent elsewhere by it), which can
    // carry no signature.
    Configuration,
};

// One entry of a folder as Windows lists it. A program finds a file by either of its names: a
// short name is unique among the folder's long and short names, so LoadLibrary("version.dll")
// opens a file named readme.txt whose 8.3 name is VERSION.DLL.
struct FolderEntry {
    std::wstring name;
    // The 8.3 name (cAlternateFileName); empty where the long name is one itself. Of a
    // neighbour: the 8.3 name when that alone made it count, else empty.
    std::wstring shortName;
    bool isFolder = false;
    // Of a neighbour: what it is beside the installer.
    NeighbourKind kind = NeighbourKind::MustCarryKey;
};

// A folder's entries ("." and ".." too, where Windows lists them), and how the listing ended.
struct FolderListing {
    std::vector<FolderEntry> entries;
    // ERROR_NO_MORE_FILES when the folder was listed to its end, else why the listing stopped.
    DWORD end = ERROR_NO_MORE_FILES;
};

// The entries of folder (ending in a backslash), through FindFirstFileW and FindNextFileW.
FolderListing ListFolder(const std::wstring& folder);

// The listing that WalkInstallerFolder takes: ListFolder. Tests put their own here, for what
// Wine never gives on a plain folder: a file's 8.3 name of another name (a FAT entry written by
// hand, SetFileShortNameW on NTFS), a folder that may be opened but not listed (ACLs on NTFS).
extern FolderListing (*ListFolderForWalk)(const std::wstring& folder);

// The installer's folder as a signed launcher judges it.
struct InstallerFolder {
    // The folder, ending in a backslash.
    std::wstring folder;
    // ERROR_SUCCESS when the folder was listed to its end; else the listing's error, and the
    // folder's neighbours are unknown (a listing that ends at once misses the installer itself).
    DWORD listingError = ERROR_SUCCESS;
    // What of it decides what the installer loads or opens, the installer itself left out.
    std::vector<FolderEntry> neighbours;
};

// Judges each entry of the installer's folder by its long and its 8.3 name.
InstallerFolder JudgeInstallerFolder(FolderListing listing, const std::wstring& installerPath);

// The installer's folder listed through ListFolderForWalk and judged: what the launcher and the
// drive checker both look at.
InstallerFolder WalkInstallerFolder(const std::wstring& installerPath);

// How a neighbour is named in a line or a finding: its name, and the 8.3 name that made it count.
std::wstring NeighbourName(const FolderEntry& neighbour);
