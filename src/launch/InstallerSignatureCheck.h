#pragma once

#include "common/UniqueHandle.h"
#include "launch/SignatureRule.h"

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

// A launcher that carries a signature whose digest Windows confirms follows only what is signed
// with the same key: the configuration (its detached signature beside it), the installer (which
// its caller judges by its kind first: a program named .exe or a package named .msi, see
// InstallerKind), and the programs beside the installer,
// beside which no .local or .manifest of the installer's may lie. An unsigned launcher follows
// any; a signed one whose signature Windows Vista or later does not confirm follows none. Each verified file is opened before it is verified and stays open, unwritable by others,
// as long as the check lives: the caller keeps it until the installer has started.
class InstallerSignatureCheck {
public:
    // Whether the configuration at configPath may name an installer. Asked first: a launcher
    // whose own signature this Windows does not confirm refuses here.
    bool AllowsConfiguration(const std::wstring& configPath);

    // Whether the installer may run. A refusal, and a launcher signature that this Windows
    // cannot confirm, write their line for support.
    bool AllowsInstaller(const std::wstring& installerPath);

    // Why a refused installer did not start, as a system error code.
    DWORD GetRefusal() const { return refusal; }
    // Why the launcher refused it, in a few words; empty when the installer cannot be held open.
    const std::wstring& GetRefusalWords() const { return refusalWords; }

    // Whether the launcher's own signature is confirmed; read once.
    bool IsLauncherSigned() { return JudgeLauncher() == LauncherSigning::Signed; }

private:
    // How the launcher's own signature is judged on this Windows; read once.
    LauncherSigning JudgeLauncher();
    bool AllowsFolderOf(const std::wstring& installerPath);
    // Writes the line, and keeps its words for the run's last line.
    bool Refuse(const std::wstring& line, const std::wstring& installerPath);

    bool launcherRead = false;
    LauncherSigning launcherSigning = LauncherSigning::Unsigned;
    SignatureFacts launcher;
    UniqueHandle<FileHandleTraits> configuration;
    UniqueHandle<FileHandleTraits> installer;
    std::vector<UniqueHandle<FileHandleTraits>> neighbours;
    DWORD refusal = ERROR_SUCCESS;
    std::wstring refusalWords;
};

// The launcher's own file: its full path as it runs.
std::wstring LauncherPath();

// Whether a program's headers (its first `size` bytes, as in the file or as loaded) list a
// certificate table, where an Authenticode signature lies. Without one the program carries no
// signature, and nothing need be asked of Windows' trust provider.
bool HasCertificateTable(const BYTE* headers, std::size_t size);
