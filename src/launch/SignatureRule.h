#pragma once

#include <windows.h>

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
    // Signed, but this Windows cannot confirm it (Windows XP without SHA-2 reading a SHA-256
    // signature): counted as unsigned, so that the owner of an old PC is not locked out.
    Unreadable,
    // Its digest confirmed: the installer must be signed with the same key.
    Signed,
};

LauncherSigning JudgeLauncherSigning(const SignatureFacts& launcher);

enum class InstallerSigning {
    SameKey,
    NotSigned,
    // Signed, but its digest does not match (changed after signing) or its signature is broken.
    DoesNotVerify,
    OtherKey,
};

// The installer of a launcher whose signature is confirmed: it runs only when SameKey.
InstallerSigning JudgeInstallerSigning(const SignatureFacts& launcher, const SignatureFacts& installer);

// "0x80096010": how Windows writes such codes.
std::wstring HexCode(LONG code);

// The debugger line that says why the installer at path is not run; empty for SameKey.
std::wstring RefusedInstallerLine(InstallerSigning signing, const std::wstring& path, LONG verdict);

// Why the installer is not run, in a few words for the run's last line ("it is not signed");
// empty for SameKey.
std::wstring RefusedInstallerWords(InstallerSigning signing);

// The debugger line of a launcher whose own signature this Windows cannot read.
std::wstring UnreadableLauncherLine(LONG verdict);
