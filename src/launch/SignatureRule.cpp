#include "launch/SignatureRule.h"

#include "common/TextRules.h"

// "Windows cannot verify the digital signature for this file."
#ifndef ERROR_INVALID_IMAGE_HASH
#define ERROR_INVALID_IMAGE_HASH 577L
#endif

namespace {

// Verdicts that the PC's trust store gives once the digest has matched and the signer's
// certificate has been read.
const LONG TRUST_ONLY_VERDICTS[] = {
    ERROR_SUCCESS, CERT_E_UNTRUSTEDROOT, CERT_E_UNTRUSTEDTESTROOT, CERT_E_EXPIRED, CERT_E_CHAINING,
};

// Verdicts of a file that carries no signature at all, or none that Windows can find in it
// (a file of a kind that cannot be signed).
bool IsUnsigned(LONG verdict)
{
    return verdict == TRUST_E_NOSIGNATURE || verdict == TRUST_E_SUBJECT_FORM_UNKNOWN;
}

// What the installer's signature is, as the line and the last line both say it.
std::wstring SigningWords(InstallerSigning signing)
{
    switch (signing) {
    case InstallerSigning::SameKey:
        break;
    case InstallerSigning::NotSigned:
        return L"is not signed";
    case InstallerSigning::DoesNotVerify:
        return L"does not match its signature";
    case InstallerSigning::OtherKey:
        return L"is signed with another key than start.exe";
    }
    return std::wstring();
}

} // namespace

bool IsIntegrityConfirmed(const SignatureFacts& facts)
{
    if (facts.publicKey.empty()) {
        return false;
    }
    for (const LONG verdict : TRUST_ONLY_VERDICTS) {
        if (facts.verdict == verdict) {
            return true;
        }
    }
    return false;
}

LauncherSigning JudgeLauncherSigning(const SignatureFacts& launcher, bool windowsAbove5)
{
    if (IsIntegrityConfirmed(launcher)) {
        return LauncherSigning::Signed;
    }
    if (IsUnsigned(launcher.verdict)) {
        return LauncherSigning::Unsigned;
    }
    return windowsAbove5 ? LauncherSigning::Unconfirmed : LauncherSigning::Unreadable;
}

InstallerSigning JudgeInstallerSigning(const SignatureFacts& launcher, const SignatureFacts& installer)
{
    if (IsUnsigned(installer.verdict)) {
        return InstallerSigning::NotSigned;
    }
    if (!IsIntegrityConfirmed(installer)) {
        return InstallerSigning::DoesNotVerify;
    }
    return installer.publicKey == launcher.publicKey ? InstallerSigning::SameKey : InstallerSigning::OtherKey;
}

std::wstring HexCode(LONG code)
{
    const wchar_t* const digits = L"0123456789ABCDEF";
    const DWORD value = static_cast<DWORD>(code);
    std::wstring text = L"0x";
    for (int shift = 28; shift >= 0; shift -= 4) {
        text += digits[(value >> shift) & 0xF];
    }
    return text;
}

namespace {

// Why a file is not followed, after its name; empty for SameKey.
std::wstring SigningWhy(InstallerSigning signing, LONG verdict)
{
    if (signing == InstallerSigning::SameKey) {
        return std::wstring();
    }
    const std::wstring error = signing == InstallerSigning::DoesNotVerify ? L", error " + HexCode(verdict) : L"";
    return L" " + SigningWords(signing) + error;
}

} // namespace

namespace {

const wchar_t* const NOT_RUN = L": it is not run\n";
const wchar_t* const INSTALLER_NOT_RUN = L": the installer is not run\n";

void ReplaceFirst(std::wstring& text, const std::wstring& what, const std::wstring& with)
{
    const std::size_t at = text.find(what);
    if (at != std::wstring::npos) {
        text.replace(at, what.size(), with);
    }
}

// The extension of a file name or path, lowered, with its dot; empty when there is none.
std::wstring Extension(const std::wstring& name)
{
    const std::size_t dot = name.find_last_of(L'.');
    const std::size_t separator = name.find_last_of(L"\\/:");
    if (dot == std::wstring::npos || (separator != std::wstring::npos && separator > dot)) {
        return std::wstring();
    }
    return LoweredAscii(name.substr(dot));
}

std::wstring FileName(const std::wstring& path)
{
    const std::size_t separator = path.find_last_of(L"\\/:");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

// A DOS header whose new-header offset leads to "PE\0\0" and a file header within the bytes.
bool IsWindowsProgram(const BYTE* head, std::size_t size)
{
    if (size < sizeof(IMAGE_DOS_HEADER)) {
        return false;
    }
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(head);
    const std::size_t ntOffset = static_cast<std::size_t>(dos->e_lfanew);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < 0 || ntOffset > size ||
        size - ntOffset < sizeof(DWORD) + sizeof(IMAGE_FILE_HEADER)) {
        return false;
    }
    DWORD signature = 0;
    CopyMemory(&signature, head + ntOffset, sizeof(signature));
    return signature == IMAGE_NT_SIGNATURE;
}

// The compound file's signature, with which every Windows Installer package begins.
const BYTE COMPOUND_FILE_SIGNATURE[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

bool IsCompoundFile(const BYTE* head, std::size_t size)
{
    if (size < sizeof(COMPOUND_FILE_SIGNATURE)) {
        return false;
    }
    for (std::size_t i = 0; i < sizeof(COMPOUND_FILE_SIGNATURE); ++i) {
        if (head[i] != COMPOUND_FILE_SIGNATURE[i]) {
            return false;
        }
    }
    return true;
}

// What Windows loads or runs as code, and what Windows Installer opens as a package, a patch or
// a transform, by the name's extension.
const wchar_t* const CODE_EXTENSIONS[] = {L".dll", L".exe", L".ocx", L".sys", L".cpl",
                                          L".drv", L".msi", L".msp", L".mst"};

} // namespace

std::wstring RefusedInstallerLine(InstallerSigning signing, const std::wstring& path, LONG verdict)
{
    const std::wstring why = SigningWhy(signing, verdict);
    return why.empty() ? why : L"start.exe: the installer " + path + why + NOT_RUN;
}

std::wstring RefusedConfigurationLine(InstallerSigning signing, const std::wstring& path, LONG verdict)
{
    const std::wstring why = SigningWhy(signing, verdict);
    return why.empty() ? why : L"start.exe: the configuration " + path + why + INSTALLER_NOT_RUN;
}

InstallerKind JudgeInstallerKind(const std::wstring& path, const BYTE* head, std::size_t size)
{
    const std::wstring extension = Extension(path);
    if (extension == L".exe") {
        return IsWindowsProgram(head, size) ? InstallerKind::Program : InstallerKind::OtherContent;
    }
    if (extension == L".msi") {
        return IsCompoundFile(head, size) ? InstallerKind::Package : InstallerKind::OtherContent;
    }
    return InstallerKind::OtherName;
}

InstallerKind ContentKind(const BYTE* head, std::size_t size)
{
    return IsWindowsProgram(head, size) ? InstallerKind::Program
           : IsCompoundFile(head, size) ? InstallerKind::Package
                                        : InstallerKind::OtherContent;
}

std::wstring RefusedKindLine(InstallerKind kind, const std::wstring& path, InstallerKind found)
{
    const wchar_t* const program = L" a Windows program";
    const wchar_t* const package = L" a Windows Installer package";
    std::wstring line = L"start.exe: the installer " + path;
    switch (kind) {
    case InstallerKind::Program:
    case InstallerKind::Package:
        return std::wstring();
    case InstallerKind::OtherName:
        line += L" is named neither .exe nor .msi";
        break;
    case InstallerKind::OtherContent:
        line += L" is";
        if (found == InstallerKind::Program || found == InstallerKind::Package) {
            line += found == InstallerKind::Package ? package : program;
            line += L", not";
        } else {
            line += L" not";
        }
        line += Extension(path) == L".msi" ? package : program;
        line += L" as its name says";
        break;
    }
    return line + NOT_RUN;
}

DWORD KindRefusal(InstallerKind kind, const std::wstring& path)
{
    if (kind == InstallerKind::OtherName) {
        return ERROR_INVALID_IMAGE_HASH;
    }
    return Extension(path) == L".msi" ? ERROR_INSTALL_PACKAGE_INVALID : ERROR_BAD_EXE_FORMAT;
}

bool CarriesCode(const std::wstring& name)
{
    const std::wstring extension = Extension(name);
    for (const wchar_t* code : CODE_EXTENSIONS) {
        if (extension == code) {
            return true;
        }
    }
    return false;
}

bool IsProgramConfiguration(const std::wstring& name)
{
    return Extension(name) == L".config";
}

bool RedirectsProgram(const std::wstring& name, const std::wstring& programName)
{
    const std::wstring program = FileName(programName);
    const std::wstring leaf = FileName(name);
    return EqualsIgnoringAsciiCase(leaf, program + L".local") || EqualsIgnoringAsciiCase(leaf, program + L".manifest");
}

std::wstring RefusedNeighbourLine(InstallerSigning signing, const std::wstring& installerPath,
                                  const std::wstring& neighbourPath, LONG verdict)
{
    const std::wstring why = SigningWhy(signing, verdict);
    return why.empty() ? why
                       : L"start.exe: " + neighbourPath + L" beside the installer " + installerPath + why +
                             INSTALLER_NOT_RUN;
}

std::wstring RedirectingNeighbourLine(const std::wstring& installerPath, const std::wstring& neighbourPath)
{
    return L"start.exe: " + neighbourPath + L" beside the installer " + installerPath +
           L" would change the DLLs that it loads" + INSTALLER_NOT_RUN;
}

std::wstring UnlistedFolderLine(const std::wstring& installerPath, DWORD error)
{
    return L"start.exe: the installer " + installerPath + L" lies in a folder that cannot be listed, error " +
           HexCode(static_cast<LONG>(HRESULT_FROM_WIN32(error))) + NOT_RUN;
}

std::wstring RefusalWords(const std::wstring& line, const std::wstring& installerPath)
{
    std::wstring words = line;
    ReplaceFirst(words, L"start.exe: ", L"");
    for (const wchar_t* end : {NOT_RUN, INSTALLER_NOT_RUN}) {
        const std::wstring ending = end;
        if (words.size() >= ending.size() && words.compare(words.size() - ending.size(), ending.size(), ending) == 0) {
            words.erase(words.size() - ending.size());
            break;
        }
    }
    const std::size_t error = words.find(L", error 0x");
    if (error != std::wstring::npos) {
        words.erase(error, 18);
    }
    if (words.compare(0, 14 + installerPath.size(), L"the installer " + installerPath) == 0) {
        words.replace(0, 14 + installerPath.size(), L"it");
    }
    ReplaceFirst(words, L" beside the installer " + installerPath, L" beside it");
    return words;
}

std::wstring UnreadableLauncherLine(LONG verdict)
{
    return L"start.exe: its own signature cannot be confirmed on this Windows, error " + HexCode(verdict) +
           L": the installer is run without checking its signature\n";
}

std::wstring UnconfirmedLauncherLine(LONG verdict)
{
    return L"start.exe: the signature of start.exe is not confirmed, error " + HexCode(verdict) + INSTALLER_NOT_RUN;
}
