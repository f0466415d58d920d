#include "checkdrive/config/InstallerKind.h"

#include "common/UniqueHandle.h"
#include "launch/FileSignature.h"

namespace {

// What the launcher does with an installer of another kind, on every drive.
const wchar_t* const NOT_STARTED =
    L": the launcher does not start it, and shows the [InstallError] box where the drive has one.";

// CmdName with the extension that its content needs (Driver\setup.exe as Driver\setup.msi).
std::wstring RenamedTo(const std::wstring& cmdName, const wchar_t* extension)
{
    const std::size_t dot = cmdName.find_last_of(L'.');
    const std::size_t separator = cmdName.find_last_of(L"\\/");
    const bool hasExtension = dot != std::wstring::npos && (separator == std::wstring::npos || dot > separator);
    return (hasExtension ? cmdName.substr(0, dot) : cmdName) + extension;
}

// The mend for a file whose content is a program or a package, after "name" or "Name": its
// name, and CmdName with it.
std::wstring ItAs(const std::wstring& cmdName, InstallerKind content)
{
    const std::wstring name = RenamedTo(cmdName, content == InstallerKind::Package ? L".msi" : L".exe");
    return L" it " + name + L" and set CmdName=" + name + L".";
}

const wchar_t* const GIVE_THE_INSTALLER =
    L" Give the drive the installer itself: a Windows program named .exe, or a Windows Installer package named .msi.";

} // namespace

std::vector<Finding> InstallerKindFindings(const std::wstring& cmdName, unsigned line, InstallerKind kind,
                                           InstallerKind content, bool launcherSigned)
{
    const std::wstring name = L"CmdName " + Quoted(cmdName);
    const bool known = content == InstallerKind::Program || content == InstallerKind::Package;
    const std::wstring what = content == InstallerKind::Package ? L"a Windows Installer package" : L"a Windows program";
    switch (kind) {
    case InstallerKind::Program:
    case InstallerKind::Package:
        break;
    case InstallerKind::OtherContent:
        if (!known) {
            return {{Severity::Error, line,
                     name + L" is neither a Windows program nor a Windows Installer package" + NOT_STARTED +
                         GIVE_THE_INSTALLER}};
        }
        return {{Severity::Error, line,
                 name + L" is " + what + L", not " +
                     (content == InstallerKind::Package ? L"a program" : L"a Windows Installer package") +
                     L" as its name says" + NOT_STARTED + L" Name" + ItAs(cmdName, content)}};
    case InstallerKind::OtherName:
        // Windows chooses the program that opens a file by its name: a program renamed .hta
        // would be run by another program than its signature is for. An unsigned launcher
        // follows any name, as a batch file's.
        return {{launcherSigned ? Severity::Error : Severity::Info, line,
                 name + L" is named neither .exe nor .msi" +
                     (launcherSigned ? NOT_STARTED
                                     : L": the launcher starts it as it is, and a signed start.exe would not.") +
                     (known ? L" It is " + what + L": name" + ItAs(cmdName, content) : std::wstring(GIVE_THE_INSTALLER))}};
    }
    return {};
}

std::vector<Finding> CheckInstallerKind(const std::wstring& installerPath, const std::wstring& cmdName,
                                        unsigned line, bool launcherSigned)
{
    // The launcher reads as much to judge it.
    BYTE head[4096] = {};
    DWORD read = 0;
    const UniqueHandle<FileHandleTraits> file = OpenForVerifying(installerPath);
    if (!file || !ReadFile(file.get(), head, sizeof(head), &read, nullptr)) {
        const DWORD error = GetLastError();
        return {{Severity::Error, line,
                 L"CmdName " + Quoted(cmdName) + L": the installer cannot be read (Windows error " +
                     std::to_wstring(error) + L"), so its kind cannot be told."}};
    }
    return InstallerKindFindings(cmdName, line, JudgeInstallerKind(installerPath, head, read), ContentKind(head, read),
                                 launcherSigned);
}
