#include "launch/InstallerSignatureCheck.h"

#include "common/ModuleInstance.h"
#include "common/RunLine.h"
#include "launch/FileSignature.h"
#include "launch/SignatureRule.h"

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
        if (length < buffer.size() - 1) {
            return std::wstring(buffer.data(), length);
        }
        buffer.resize(buffer.size() * 2);
    }
}

InstallerSignatureCheck::InstallerSignatureCheck(const std::wstring& installerPath) : path(installerPath) {}

bool InstallerSignatureCheck::AllowsInstaller()
{
    const std::wstring launcherPath = LauncherPath();
    const UniqueHandle<FileHandleTraits> launcherFile = OpenForVerifying(launcherPath);
    SignatureFacts launcher;
    if (launcherFile) {
        launcher = ReadFileSignature(launcherPath, launcherFile.get());
    } else {
        launcher.verdict = static_cast<LONG>(HRESULT_FROM_WIN32(GetLastError()));
    }
    switch (JudgeLauncherSigning(launcher)) {
    case LauncherSigning::Unsigned:
        return true;
    case LauncherSigning::Unreadable:
        WriteRunLine(UnreadableLauncherLine(launcher.verdict));
        return true;
    case LauncherSigning::Signed:
        break;
    }
    installer = OpenForVerifying(path);
    if (!installer) {
        // Nothing that cannot be held open is run: the installer counts as not started.
        refusal = GetLastError();
        return false;
    }
    const SignatureFacts facts = ReadFileSignature(path, installer.get());
    const InstallerSigning signing = JudgeInstallerSigning(launcher, facts);
    if (signing == InstallerSigning::SameKey) {
        return true;
    }
    WriteRunLine(RefusedInstallerLine(signing, path, facts.verdict));
    refusal = ERROR_INVALID_IMAGE_HASH;
    return false;
}
