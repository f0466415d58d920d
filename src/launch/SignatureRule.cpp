#include "launch/SignatureRule.h"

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

LauncherSigning JudgeLauncherSigning(const SignatureFacts& launcher)
{
    if (IsIntegrityConfirmed(launcher)) {
        return LauncherSigning::Signed;
    }
    return IsUnsigned(launcher.verdict) ? LauncherSigning::Unsigned : LauncherSigning::Unreadable;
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

std::wstring RefusedInstallerLine(InstallerSigning signing, const std::wstring& path, LONG verdict)
{
    if (signing == InstallerSigning::SameKey) {
        return std::wstring();
    }
    const std::wstring error = signing == InstallerSigning::DoesNotVerify ? L", error " + HexCode(verdict) : L"";
    return L"start.exe: the installer " + path + L" " + SigningWords(signing) + error + L": it is not run\n";
}

std::wstring RefusedInstallerWords(InstallerSigning signing)
{
    return signing == InstallerSigning::SameKey ? std::wstring() : L"it " + SigningWords(signing);
}

std::wstring UnreadableLauncherLine(LONG verdict)
{
    return L"start.exe: its own signature cannot be confirmed on this Windows, error " + HexCode(verdict) +
           L": the installer is run without checking its signature\n";
}
