#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

// What Windows said of one file's Authenticode signature.
struct SignatureFacts {
    // WinVerifyTrust's answer: 0, or why the signature was not trusted.
    LONG verdict = 0;
    // The signing (leaf) certificate's public key, with its algorithm and their parameters;
    // empty when it could not be read. Renewed certificates keep it, their thumbprints change.
    std::vector<BYTE> publicKey;
};

// Whether the file's digest matched its signature and its signer's certificate was read, so
// that only the PC's trust in the certificate may have failed: a root that this PC does not
// trust, a certificate that has expired since signing, a chain that it cannot complete. The
// file's integrity and its signer's key are what count, not the PC's trust store.
bool IsIntegrityConfirmed(const SignatureFacts& facts);

enum class LauncherSigning {
    // No signature: the launcher runs its installer as it is.
    Unsigned,
    // Signed, but Windows XP cannot confirm it (without its SHA-2 update it cannot read a
    // SHA-256 signature, and which code it then gives cannot be told): counted as unsigned, so
    // that the owner of an old PC is not locked out.
    Unreadable,
    // Signed, but Windows Vista or later does not confirm it (changed since signing, a
    // certificate explicitly distrusted, a file that could not be read): nothing that the
    // signature would vouch for is run.
    Unconfirmed,
    // Its digest confirmed: the installer must be signed with the same key.
    Signed,
};

// windowsAbove5: the Windows major version is above 5 (Vista and later).
LauncherSigning JudgeLauncherSigning(const SignatureFacts& launcher, bool windowsAbove5);

// How a file that a signed launcher follows is signed: the installer, the programs beside it, and
// the configuration (its detached signature).
enum class InstallerSigning {
    SameKey,
    NotSigned,
    // Signed, but its digest does not match (changed after signing) or its signature is broken.
    DoesNotVerify,
    OtherKey,
};

// A file followed by a launcher whose signature is confirmed: it is followed only when SameKey.
InstallerSigning JudgeInstallerSigning(const SignatureFacts& launcher, const SignatureFacts& installer);

// "0x80096010": how Windows writes such codes.
std::wstring HexCode(LONG code);

// The debugger line that says why the installer at path is not run; empty for SameKey.
std::wstring RefusedInstallerLine(InstallerSigning signing, const std::wstring& path, LONG verdict);

// Why the installer at installerPath is not run, in a few words for the run's last line, from the
// line that said so: the installer named "it", without the error code ("it is not signed",
// "E:\\x.dll beside it is not signed").
std::wstring RefusalWords(const std::wstring& line, const std::wstring& installerPath);

// The debugger line of a launcher whose own signature this Windows cannot read.
std::wstring UnreadableLauncherLine(LONG verdict);

// The debugger line of a launcher whose own signature this Windows does not confirm.
std::wstring UnconfirmedLauncherLine(LONG verdict);

// The debugger line that says why the configuration at path stops the installer; empty for
// SameKey. Its signature lies beside it, named as it with ".sig".
std::wstring RefusedConfigurationLine(InstallerSigning signing, const std::wstring& path, LONG verdict);

// What a signed launcher runs: a Windows program named .exe, or a Windows Installer package
// named .msi. Windows' trust provider reads a signature by the file's content, while the
// shell chooses the program that opens it by its name: a signed program renamed .hta or
// .cmd would be run by another program, as "the maker's". Any launcher refuses an installer
// named .exe or .msi whose content is of another kind: the shell would fail to start it (a
// package named .exe is "not a valid program"), with nothing for the launcher to tell.
enum class InstallerKind {
    Program,
    Package,
    // Named neither .exe nor .msi.
    OtherName,
    // Named .exe or .msi, its content of another kind.
    OtherContent,
};

// The installer's kind by its name and its first bytes (head, size bytes of them).
InstallerKind JudgeInstallerKind(const std::wstring& path, const BYTE* head, std::size_t size);

// How many of the installer's first bytes its kind is judged on, and no more are read: a
// program's headers begin within them.
constexpr std::size_t INSTALLER_HEAD_BYTES = 4096;

// What the first bytes are, whatever the name: Program, Package, or OtherContent for neither.
InstallerKind ContentKind(const BYTE* head, std::size_t size);

// The debugger line of an installer of another kind; empty for Program and Package. An installer
// of other content is named with what it is (found: its ContentKind), where that is a program or
// a package.
std::wstring RefusedKindLine(InstallerKind kind, const std::wstring& path,
                             InstallerKind found = InstallerKind::OtherContent);

// Why an installer of another kind did not start, as a system error code: a name that a signed
// launcher does not follow counts as a signature it cannot verify (577), a package that is none
// as an invalid package (1620), a program that is none as an invalid program (193).
DWORD KindRefusal(InstallerKind kind, const std::wstring& path);

// Whether a file beside the installer, by this name, is a program that the installer may load
// or run as its own (a DLL, a control, a driver), or a Windows Installer file that it may open
// (a package, a patch, a transform): it must carry the launcher's key.
bool CarriesCode(const std::wstring& name);

// Whether a file of this name is a program's configuration (NAME.config): a .NET program's may
// send its assemblies elsewhere, and it carries no signature.
bool IsProgramConfiguration(const std::wstring& name);

// Whether a file or folder named so would change what the program named programName loads:
// NAME.local (side-by-side redirection) or NAME.manifest (its assemblies).
bool RedirectsProgram(const std::wstring& name, const std::wstring& programName);

// The debugger line of a program beside the installer at installerPath that is not signed with
// the launcher's key; empty for SameKey.
std::wstring RefusedNeighbourLine(InstallerSigning signing, const std::wstring& installerPath,
                                  const std::wstring& neighbourPath, LONG verdict);

// The debugger line of a NAME.local or NAME.manifest beside the installer, or a program's .config.
std::wstring RedirectingNeighbourLine(const std::wstring& installerPath, const std::wstring& neighbourPath);

// The debugger line of an installer whose folder cannot be listed (error: the listing's system
// error code), so that what lies beside it cannot be judged.
std::wstring UnlistedFolderLine(const std::wstring& installerPath, DWORD error);
