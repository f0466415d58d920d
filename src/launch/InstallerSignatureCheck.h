#pragma once

#include "common/UniqueHandle.h"

#include <windows.h>

#include <cstddef>
#include <string>

// A launcher that carries a signature whose digest Windows confirms runs only an installer
// signed with the same key; an unsigned launcher runs any. The installer's file is opened
// before it is verified and stays open, unwritable by others, as long as the check lives:
// the caller keeps it until the installer has started.
class InstallerSignatureCheck {
public:
    explicit InstallerSignatureCheck(const std::wstring& installerPath);

    // Whether the installer may run. A refusal, and a launcher signature that this Windows
    // cannot confirm, write their line for support.
    bool AllowsInstaller();

    // Why a refused installer did not start, as a system error code.
    DWORD GetRefusal() const { return refusal; }
    // Why the launcher refused it, in a few words; empty when the installer cannot be held open.
    const std::wstring& GetRefusalWords() const { return refusalWords; }

private:
    std::wstring path;
    UniqueHandle<FileHandleTraits> installer;
    DWORD refusal = ERROR_SUCCESS;
    std::wstring refusalWords;
};

// The launcher's own file: its full path as it runs.
std::wstring LauncherPath();

// Whether a program's headers (its first `size` bytes, as in the file or as loaded) list a
// certificate table, where an Authenticode signature lies. Without one the program carries no
// signature, and nothing need be asked of Windows' trust provider.
bool HasCertificateTable(const BYTE* headers, std::size_t size);
