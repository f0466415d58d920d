/*
 * Holds what a signed launcher runs to the launcher's own key. AllowsConfiguration comes first,
 * then AllowsInstaller, which ends in a walk of the installer's folder; both start from
 * JudgeLauncher, whose answer is cached, and compare a file's signature facts with the launcher's
 * through JudgeInstallerSigning. Files that pass stay open in members, so the object must outlive
 * the installer's start. A refusal goes through Refuse, except for an installer that cannot be
 * opened, and leaves its error code for the caller.
 */
#include "launch/InstallerSignatureCheck.h"

#include "common/ModuleInstance.h"
#include "common/RunLine.h"
#include "common/TextRules.h"
#include "launch/FileSignature.h"
#include "launch/InstallerFolder.h"
#include "launch/PathText.h"
#include "launch/SignatureRule.h"
#include "launch/WindowsVersion.h"

#include <vector>

// "Windows cannot verify the digital signature for this file."
#ifndef ERROR_INVALID_IMAGE_HASH
#define ERROR_INVALID_IMAGE_HASH 577L
#endif

std::wstring LauncherPath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(ModuleInstance, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::wstring();
        }
        // A path that was cut off fills the buffer, so a length within one of its size counts as
        // cut off: with 260 places, 259 or more doubles the buffer to 520 and asks again.
        if (length < buffer.size() - 1) {
            return std::wstring(buffer.data(), length);
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool HasCertificateTable(const BYTE* headers, std::size_t size)
{
    if (size < sizeof(IMAGE_DOS_HEADER)) {
        return false;
    }
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(headers);
    const std::size_t ntOffset = static_cast<std::size_t>(dos->e_lfanew);
    // The offset is compared with size before the subtraction, which would otherwise wrap round.
    // The larger 64-bit headers must fit whatever the program's kind, so that either layout can be
    // read within size.
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < 0 || ntOffset > size ||
        size - ntOffset < sizeof(IMAGE_NT_HEADERS64)) {
        return false;
    }
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(headers + ntOffset);
    if (nt->Signature != IMAGE_NT_SIGNATURE) {
        return false;
    }
    // Up to Magic both layouts agree, so the 32-bit view serves until here; the data directories
    // lie 16 bytes further on in the 64-bit one. The security entry has index 4, so headers that
    // count 4 entries or fewer do not list it.
    if (nt->OptionalHeader.Magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
        const auto* nt64 = reinterpret_cast<const IMAGE_NT_HEADERS64*>(headers + ntOffset);
        return nt64->OptionalHeader.NumberOfRvaAndSizes > IMAGE_DIRECTORY_ENTRY_SECURITY &&
               nt64->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_SECURITY].Size != 0;
    }
    return nt->OptionalHeader.NumberOfRvaAndSizes > IMAGE_DIRECTORY_ENTRY_SECURITY &&
           nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_SECURITY].Size != 0;
}

LauncherSigning InstallerSignatureCheck::JudgeLauncher()
{
    if (launcherRead) {
        return launcherSigning;
    }
    // Set before the headers are looked at, so that the early return below is final too:
    // launcherSigning keeps its initial value, Unsigned.
    launcherRead = true;
    // The launcher's own headers, as Windows loaded them: an unsigned launcher runs its
    // installer as it is, without loading the trust provider at all.
    const BYTE* const image = reinterpret_cast<const BYTE*>(ModuleInstance);
    // RegionSize, the run of like pages from the image's base, bounds what HasCertificateTable may
    // read.
    MEMORY_BASIC_INFORMATION region = {};
    if (image == nullptr || VirtualQuery(image, &region, sizeof(region)) == 0 ||
        !HasCertificateTable(image, region.RegionSize)) {
        return launcherSigning;
    }
    const std::wstring launcherPath = LauncherPath();
    const UniqueHandle<FileHandleTraits> launcherFile = OpenForVerifying(launcherPath);
    if (launcherFile) {
        launcher = ReadFileSignature(launcherPath, launcherFile.get());
    } else {
        launcher.verdict = static_cast<LONG>(HRESULT_FROM_WIN32(GetLastError()));
    }
    launcherSigning = JudgeLauncherSigning(launcher, IsWindowsMajorAbove5());
    if (launcherSigning == LauncherSigning::Unreadable) {
        WriteRunLine(UnreadableLauncherLine(launcher.verdict));
    }
    return launcherSigning;
}

// Always returns false, so that a caller can return it directly or put it behind ||. The error
// code is the same for each refusal made here; what differs is in the line and its words.
bool InstallerSignatureCheck::Refuse(const std::wstring& line, const std::wstring& installerPath)
{
    WriteRunLine(line);
    refusal = ERROR_INVALID_IMAGE_HASH;
    refusalWords = RefusalWords(line, installerPath);
    return false;
}

bool InstallerSignatureCheck::AllowsConfiguration(const std::wstring& configPath)
{
    const LauncherSigning signing = JudgeLauncher();
    if (signing == LauncherSigning::Unconfirmed) {
        return Refuse(UnconfirmedLauncherLine(launcher.verdict), std::wstring());
    }
    if (signing != LauncherSigning::Signed) {
        return true;
    }
    configuration = OpenForVerifying(configPath);
    SignatureFacts facts;
    if (configuration) {
        facts = ReadDetachedSignature(configuration.get(), configPath + L".sig");
    } else {
        facts.verdict = static_cast<LONG>(HRESULT_FROM_WIN32(GetLastError()));
    }
    const InstallerSigning configSigning = JudgeInstallerSigning(launcher, facts);
    // Refuse runs only when the key is not the same. No installer is known yet, hence the empty
    // path.
    return configSigning == InstallerSigning::SameKey ||
           Refuse(RefusedConfigurationLine(configSigning, configPath, facts.verdict), std::wstring());
}

bool InstallerSignatureCheck::AllowsInstaller(const std::wstring& path)
{
    // An unconfirmed launcher has refused its configuration already.
    if (JudgeLauncher() != LauncherSigning::Signed) {
        return true;
    }
    installer = OpenForVerifying(path);
    if (!installer) {
        // Nothing that cannot be held open is run: the installer counts as not started.
        refusal = GetLastError();
        // Not through Refuse: the caller gets the system's own error, and no words are stored.
        return false;
    }
    const SignatureFacts facts = ReadFileSignature(path, installer.get());
    const InstallerSigning signing = JudgeInstallerSigning(launcher, facts);
    if (signing != InstallerSigning::SameKey) {
        return Refuse(RefusedInstallerLine(signing, path, facts.verdict), path);
    }
    return AllowsFolderOf(path);
}

// An installer loads DLLs from its own folder first, wherever the launcher's search points,
// and a package takes external cabinets and files from there that its signature does not
// cover: every program and Windows Installer file there, by its long or its 8.3 name, must carry
// the launcher's key too, and nothing there may change what the installer loads.
bool InstallerSignatureCheck::AllowsFolderOf(const std::wstring& path)
{
    const InstallerFolder folder = WalkInstallerFolder(path);
    // Without a listing the neighbours would go unjudged, so the installer is refused.
    if (folder.listingError != ERROR_SUCCESS) {
        return Refuse(UnlistedFolderLine(path, folder.listingError), path);
    }
    for (const FolderEntry& neighbour : folder.neighbours) {
        const std::wstring name = folder.folder + NeighbourName(neighbour);
        // Such a neighbour refuses the installer by its kind alone, before any signature is read.
        if (neighbour.kind != NeighbourKind::MustCarryKey) {
            return Refuse(RedirectingNeighbourLine(path, name), path);
        }
        // Opened by the entry's own name; the text from NeighbourName serves the refusal lines.
        const std::wstring neighbourPath = folder.folder + neighbour.name;
        UniqueHandle<FileHandleTraits> file = OpenForVerifying(neighbourPath);
        SignatureFacts facts;
        if (file) {
            facts = ReadFileSignature(neighbourPath, file.get());
        } else {
            facts.verdict = static_cast<LONG>(HRESULT_FROM_WIN32(GetLastError()));
        }
        const InstallerSigning signing = JudgeInstallerSigning(launcher, facts);
        if (signing != InstallerSigning::SameKey) {
            return Refuse(RefusedNeighbourLine(signing, path, name, facts.verdict), path);
        }
        // Moved out of the loop's local, which would close the file at the end of this turn,
        // before the installer has started.
        neighbours.push_back(std::move(file));
    }
    return true;
}
