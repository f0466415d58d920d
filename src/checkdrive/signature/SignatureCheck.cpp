#include "checkdrive/signature/SignatureCheck.h"

#include "common/UniqueHandle.h"
#include "launch/FileSignature.h"
#include "launch/SignatureRule.h"

#include <windows.h>

#include <algorithm>

namespace {

SignatureFacts ReadSignature(const std::wstring& path)
{
    const UniqueHandle<FileHandleTraits> file = OpenForVerifying(path);
    if (!file) {
        SignatureFacts facts;
        facts.verdict = static_cast<LONG>(HRESULT_FROM_WIN32(GetLastError()));
        return facts;
    }
    return ReadFileSignature(path, file.get());
}

bool HasAnyText(const LanguageTexts& texts)
{
    return std::any_of(texts.boxTexts.begin(), texts.boxTexts.end(), [](const std::wstring& t) { return !t.empty(); });
}

} // namespace

void CheckDotLocal(const std::wstring& folder, std::vector<Finding>& findings)
{
    WIN32_FIND_DATAW found = {};
    const UniqueFindHandle search(FindFirstFileW((folder + L"*.local").c_str(), &found));
    if (!search) {
        return;
    }
    do {
        findings.push_back({Severity::Error, 0,
                            std::wstring(found.cFileName) +
                                L" lies beside start.exe: Windows takes a program's Common Controls from a folder "
                                L"named after it with .local (side-by-side redirection), so the launcher refuses to "
                                L"run beside start.exe.local (exit code 4). Remove it."});
    } while (FindNextFileW(search.get(), &found));
}

void CheckSignatures(const std::wstring& folder, const std::wstring& installerPath, const ConfigReading& reading,
                     std::vector<Finding>& findings)
{
    // A missing launcher has its own finding: it has no signature to judge.
    if (GetFileAttributesW((folder + L"start.exe").c_str()) == INVALID_FILE_ATTRIBUTES &&
        (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)) {
        return;
    }
    const SignatureFacts launcher = ReadSignature(folder + L"start.exe");
    switch (JudgeLauncherSigning(launcher)) {
    case LauncherSigning::Unsigned:
        return;
    case LauncherSigning::Unreadable:
        if (launcher.verdict == TRUST_E_BAD_DIGEST) {
            findings.push_back({Severity::Error, 0,
                                L"start.exe does not match its signature (error " + HexCode(launcher.verdict) +
                                    L"): the file was changed after it was signed."});
        } else {
            findings.push_back({Severity::Warning, 0,
                                L"start.exe's signature cannot be confirmed here (error " + HexCode(launcher.verdict) +
                                    L"): where Windows cannot confirm it, the launcher runs the installer without "
                                    L"checking its signature."});
        }
        return;
    case LauncherSigning::Signed:
        break;
    }
    findings.push_back({Severity::Info, 0, L"start.exe is signed: it runs only an installer signed with the same key."});
    if (!HasAnyText(reading.installError)) {
        findings.push_back({Severity::Error, 0,
                            L"start.exe is signed, and there are no [InstallError] texts: when the launcher refuses "
                            L"an installer whose signature does not hold, the owner sees nothing at all. Add "
                            L"[InstallError] with a Default text."});
    }
    if (installerPath.empty()) {
        return;
    }
    const std::wstring name = L"the installer " + reading.cmdName;
    const SignatureFacts installer = ReadSignature(installerPath);
    switch (JudgeInstallerSigning(launcher, installer)) {
    case InstallerSigning::SameKey:
        findings.push_back({Severity::Info, 0, name + L" is signed with start.exe's key."});
        break;
    case InstallerSigning::NotSigned:
        findings.push_back({Severity::Error, 0,
                            name + L" is not signed: start.exe is signed and does not run it. Sign it with "
                                   L"start.exe's certificate (scripts/package --sign does)."});
        break;
    case InstallerSigning::DoesNotVerify:
        findings.push_back({Severity::Error, 0,
                            name + L" does not match its signature (error " + HexCode(installer.verdict) +
                                L"): start.exe does not run it."});
        break;
    case InstallerSigning::OtherKey:
        findings.push_back({Severity::Error, 0,
                            name + L" is signed with another key than start.exe: start.exe does not run it. Sign "
                                   L"it with start.exe's certificate, or one renewed for the same key."});
        break;
    }
}
