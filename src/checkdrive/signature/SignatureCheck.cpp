#include "checkdrive/signature/SignatureCheck.h"

#include "checkdrive/program/CompoundFile.h"
#include "checkdrive/program/ContainedReading.h"
#include "checkdrive/program/ProgramFile.h"
#include "checkdrive/report/CrashEnd.h"
#include "checkdrive/text/DriveFile.h"
#include "checkdrive/text/TextEncoding.h"
#include "common/TextRules.h"
#include "common/UniqueHandle.h"
#include "config/ConfigKeys.h"
#include "config/ConfigValues.h"
#include "launch/FileSignature.h"
#include "launch/InstallerFolder.h"
#include "launch/PathText.h"
#include "launch/SignatureRule.h"
#include "launch/WindowsVersion.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

enum class XpReading { NoSignature, Readable, Sha256Alone };

// Whether Windows XP without its SHA-2 update reads the signature (a program's file, object
// CERT_QUERY_OBJECT_FILE, or a detached signature's bytes, CERT_QUERY_OBJECT_BLOB): its first
// (outer) signer's digest is SHA-1; a nested SHA-256 signature is read by later Windows.
XpReading ReadingOnWindowsXp(DWORD objectType, const void* object, DWORD contentFlags)
{
    HCRYPTMSG message = nullptr;
    HCERTSTORE store = nullptr;
    if (!CryptQueryObject(objectType, object, contentFlags, CERT_QUERY_FORMAT_FLAG_BINARY, 0, nullptr, nullptr,
                          nullptr, &store, &message, nullptr)) {
        return XpReading::NoSignature;
    }
    bool readable = true;
    DWORD size = 0;
    if (CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size)) {
        std::vector<BYTE> buffer(size);
        if (CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, buffer.data(), &size)) {
            const auto* signer = reinterpret_cast<const CMSG_SIGNER_INFO*>(buffer.data());
            const char* digest = signer->HashAlgorithm.pszObjId != nullptr ? signer->HashAlgorithm.pszObjId : "";
            readable = std::string(digest) == szOID_OIWSEC_sha1;
        }
    }
    CryptMsgClose(message);
    CertCloseStore(store, 0);
    return readable ? XpReading::Readable : XpReading::Sha256Alone;
}

// A signature as the checker reads it from a program or package of the drive.
struct DriveSignature {
    SignatureFacts facts;
    XpReading xp = XpReading::NoSignature;
    // Why Windows' trust provider gave no answer (its reader of a package crashed, hung or ran out
    // of memory in the checker's child); empty when it answered.
    std::wstring readerFailure;
};

// Where the reading is done here, in the checker's process.
DriveSignature ReadSignatureHere(const std::wstring& path)
{
    DriveSignature signature;
    const UniqueHandle<FileHandleTraits> file = OpenForVerifying(path);
    if (!file) {
        signature.facts.verdict = static_cast<LONG>(HRESULT_FROM_WIN32(GetLastError()));
        return signature;
    }
    signature.facts = ReadFileSignature(path, file.get());
    signature.xp = ReadingOnWindowsXp(CERT_QUERY_OBJECT_FILE, path.c_str(), CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED);
    return signature;
}

const wchar_t HEX[] = L"0123456789ABCDEF";

std::wstring HexBytes(const std::vector<BYTE>& bytes)
{
    std::wstring text;
    for (const BYTE b : bytes) {
        text += HEX[b >> 4];
        text += HEX[b & 0xF];
    }
    return text;
}

std::vector<BYTE> BytesOfHex(const std::wstring& text)
{
    std::vector<BYTE> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        const wchar_t* high = std::wcschr(HEX, text[i]);
        const wchar_t* low = std::wcschr(HEX, text[i + 1]);
        if (high == nullptr || low == nullptr || *high == 0 || *low == 0) {
            return std::vector<BYTE>();
        }
        bytes.push_back(static_cast<BYTE>(((high - HEX) << 4) | (low - HEX)));
    }
    return bytes;
}

// The signature of a program or package of the drive, within the checker's bounds. The trust
// provider reads the whole file for its digest: none larger than an installer can be. It reads a
// compound file (a Windows Installer package, whatever its name) through Windows' storage
// reader, which a malformed package exhausted under Wine (over 400 MB and 7.7 s): such a file is
// read only when its header holds, and then by a child checker (ContainedReading.h).
DriveSignature ReadDriveSignature(const std::wstring& path)
{
    DriveSignature signature;
    const ProgramFile file(path);
    std::string head;
    std::wstring why;
    if (file.GetError() == ERROR_FILE_TOO_LARGE) {
        signature.facts.verdict = static_cast<LONG>(HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE));
        return signature;
    }
    if (file.GetError() != ERROR_SUCCESS || !file.Read(0, 8, head) || head != "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") {
        return ReadSignatureHere(path);
    }
    if (!CompoundFileHeaderHolds(file, &why)) {
        signature.facts.verdict = static_cast<LONG>(HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT));
        return signature;
    }
    const ContainedAnswer answer = ReadContained(READ_SIGNATURE_MODE, path);
    if (!answer.answered) {
        signature.facts.verdict = static_cast<LONG>(HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT));
        signature.readerFailure = answer.failure;
        return signature;
    }
    for (const std::wstring& line : answer.lines) {
        const std::size_t blank = line.find(L' ');
        const std::wstring name = line.substr(0, blank);
        const std::wstring value = blank == std::wstring::npos ? std::wstring() : line.substr(blank + 1);
        if (name == L"verdict") {
            signature.facts.verdict = static_cast<LONG>(std::wcstoul(value.c_str(), nullptr, 16));
        } else if (name == L"key") {
            signature.facts.publicKey = BytesOfHex(value);
        } else if (name == L"xp") {
            signature.xp = value == L"readable" ? XpReading::Readable
                           : value == L"sha256"  ? XpReading::Sha256Alone
                                                 : XpReading::NoSignature;
        }
    }
    return signature;
}

SignatureFacts ReadSignature(const std::wstring& path)
{
    return ReadDriveSignature(path).facts;
}

// What a signed launcher says of a file it follows: why it does not, without the file's name.
std::wstring Why(InstallerSigning signing, LONG verdict)
{
    switch (signing) {
    case InstallerSigning::SameKey:
        break;
    case InstallerSigning::NotSigned:
        return L" is not signed";
    case InstallerSigning::DoesNotVerify:
        return L" does not match its signature (error " + HexCode(verdict) + L"), changed since it was signed";
    case InstallerSigning::OtherKey:
        return L" is signed with another key than start.exe";
    }
    return std::wstring();
}

const wchar_t* const RUNS_NO_INSTALLER = L"start.exe is signed and runs no installer with it.";

// The configuration's signature as the launcher reads it, bound as the launcher bounds it.
void CheckConfigurationSignature(const std::wstring& folder, const SignatureFacts& launcher,
                                 std::vector<Finding>& findings)
{
    const std::wstring path = ConfigFilePath(folder);
    const DriveFile signature(path + L".sig", CONFIG_SIZE_BOUND);
    switch (signature.GetState()) {
    case DriveFile::State::Missing:
    case DriveFile::State::Read:
        break;
    case DriveFile::State::TooLarge:
        findings.push_back({Severity::Error, 0,
                            L"TolvaDevice.Inf.sig is too large: " + std::to_wstring(signature.GetSize()) +
                                L" bytes, where a signature has a few thousand (the launcher reads none over " +
                                std::to_wstring(CONFIG_SIZE_BOUND) + L"): " + RUNS_NO_INSTALLER});
        return;
    case DriveFile::State::Folder:
        findings.push_back({Severity::Error, 0, L"TolvaDevice.Inf.sig is a folder: " + std::wstring(RUNS_NO_INSTALLER)});
        return;
    case DriveFile::State::Unreadable:
        findings.push_back({Severity::Error, 0, L"TolvaDevice.Inf.sig cannot be read (" + signature.GetProblem() +
                                                    L"): " + RUNS_NO_INSTALLER});
        return;
    }
    const UniqueHandle<FileHandleTraits> config = OpenForVerifying(path);
    if (!config) {
        return;
    }
    const SignatureFacts facts = ReadDetachedSignature(config.get(), path + L".sig");
    const InstallerSigning signing = JudgeInstallerSigning(launcher, facts);
    if (signing == InstallerSigning::SameKey) {
        findings.push_back({Severity::Info, 0, L"TolvaDevice.Inf is signed with start.exe's key (TolvaDevice.Inf.sig)."});
        return;
    }
    findings.push_back({Severity::Error, 0,
                        L"TolvaDevice.Inf" + Why(signing, facts.verdict) +
                            L": start.exe is signed and runs no installer with it. Sign it with start.exe's "
                            L"certificate (scripts/sign writes TolvaDevice.Inf.sig beside it; scripts/package "
                            L"--sign does)."});
}

// The 8.3 names of a drive read from an image, by full path with the long names (lowered):
// empty for a plain folder, whose entries are listed with this PC's own.
std::map<std::wstring, std::wstring> imageShortNames;
bool fromImage = false;

// The folder as Windows lists it on the drive: on an image, each entry with the image's own
// 8.3 name.
FolderListing DriveListing(const std::wstring& folder)
{
    FolderListing listing = ListFolder(folder);
    if (!fromImage) {
        return listing;
    }
    for (FolderEntry& entry : listing.entries) {
        const auto named = imageShortNames.find(LoweredAscii(folder + entry.name));
        entry.shortName = named != imageShortNames.end() ? named->second : std::wstring();
    }
    return listing;
}

// What lies beside the installer, as a signed launcher looks at it (launcherSigned), by the walk
// that the launcher makes; a program's .config is told on every drive.
void CheckInstallerFolder(const std::wstring& installerPath, const SignatureFacts& launcher, bool launcherSigned,
                          std::vector<Finding>& findings)
{
    const InstallerFolder folder = JudgeInstallerFolder(DriveListing(FolderOfPath(installerPath)), installerPath);
    if (folder.listingError != ERROR_SUCCESS) {
        if (launcherSigned) {
            findings.push_back({Severity::Error, 0,
                                L"the installer's folder cannot be listed (error " +
                                    HexCode(static_cast<LONG>(HRESULT_FROM_WIN32(folder.listingError))) +
                                    L"): start.exe does not run an installer beside what it cannot see."});
        }
        return;
    }
    const std::wstring beside = L" beside the installer: start.exe does not run the installer";
    for (const FolderEntry& neighbour : folder.neighbours) {
        const std::wstring name = NeighbourName(neighbour);
        switch (neighbour.kind) {
        case NeighbourKind::Configuration:
            findings.push_back({Severity::Error, 0,
                                name + L" beside the installer: a program's configuration, which can send a .NET "
                                       L"program's assemblies elsewhere and carries no signature: a signed start.exe "
                                       L"does not run the installer beside it, and package does not pack it. Remove "
                                       L"it."});
            break;
        case NeighbourKind::Redirects:
            if (launcherSigned) {
                findings.push_back({Severity::Error, 0, name + beside + L", whose DLLs it would change. Remove it."});
            }
            break;
        case NeighbourKind::MustCarryKey:
            if (launcherSigned) {
                const SignatureFacts facts = ReadSignature(folder.folder + neighbour.name);
                const InstallerSigning signing = JudgeInstallerSigning(launcher, facts);
                if (signing != InstallerSigning::SameKey) {
                    findings.push_back({Severity::Error, 0,
                                        name + Why(signing, facts.verdict) + beside +
                                            L", which loads or runs what lies in its folder. Sign it with "
                                            L"start.exe's certificate, or put it into the signed package or a "
                                            L"subfolder (see docs/making-a-drive.md, \"Signing\")."});
                }
            }
            break;
        }
    }
}

// Files that Windows XP reads differently from start.exe: there a launcher it can read refuses
// an installer or a configuration it cannot, and one it cannot read runs any installer.
void CheckReadableAlikeOnWindowsXp(const std::wstring& folder, XpReading launcherReading,
                                   const DriveSignature* installer, std::vector<Finding>& findings)
{
    const bool launcher = launcherReading == XpReading::Readable;
    std::vector<std::pair<std::wstring, XpReading>> others;
    if (installer != nullptr) {
        others.emplace_back(L"the installer", installer->xp);
    }
    // The signature's bytes as the launcher reads them: none over its bound.
    const DriveFile signature(ConfigFilePath(folder) + L".sig", CONFIG_SIZE_BOUND);
    if (signature.GetState() == DriveFile::State::Read) {
        CRYPT_DATA_BLOB bytes = {static_cast<DWORD>(signature.GetBytes().size()),
                                 reinterpret_cast<BYTE*>(const_cast<char*>(signature.GetBytes().data()))};
        others.emplace_back(L"TolvaDevice.Inf.sig",
                            ReadingOnWindowsXp(CERT_QUERY_OBJECT_BLOB, &bytes, CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED));
    }
    for (const auto& other : others) {
        // A file without a signature has its own finding.
        if (other.second == XpReading::NoSignature || (other.second == XpReading::Readable) == launcher) {
            continue;
        }
        const std::wstring sha1 = L" a SHA-1 signature, which Windows XP reads";
        const std::wstring sha256 = L" a SHA-256 signature alone, which Windows XP without its SHA-2 update cannot read";
        findings.push_back({Severity::Error, 0,
                            L"start.exe carries" + (launcher ? sha1 : sha256) + L", and " + other.first +
                                (other.second == XpReading::Readable ? sha1 : sha256) +
                                L": on Windows XP the launcher would refuse the drive's installer, or run it "
                                L"unchecked. Sign them alike (see docs/making-a-drive.md, \"Signing\")."});
    }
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

bool IsLauncherSigned(const std::wstring& folder)
{
    return JudgeLauncherSigning(ReadSignature(folder + L"start.exe"), IsWindowsMajorAbove5()) ==
           LauncherSigning::Signed;
}

void CheckSignatures(const std::wstring& folder, const std::wstring& installerPath, const ConfigReading& reading,
                     std::vector<Finding>& findings)
{
    // A missing launcher has its own finding: it has no signature to judge.
    if (GetFileAttributesW((folder + L"start.exe").c_str()) == INVALID_FILE_ATTRIBUTES &&
        (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)) {
        return;
    }
    const DriveSignature launcherSignature = ReadDriveSignature(folder + L"start.exe");
    const SignatureFacts& launcher = launcherSignature.facts;
    const LauncherSigning launcherSigning = JudgeLauncherSigning(launcher, IsWindowsMajorAbove5());
    if (!installerPath.empty() && launcherSigning != LauncherSigning::Signed) {
        CheckInstallerFolder(installerPath, launcher, false, findings);
    }
    switch (launcherSigning) {
    case LauncherSigning::Unsigned:
        return;
    case LauncherSigning::Unreadable:
    case LauncherSigning::Unconfirmed:
        if (launcher.verdict == TRUST_E_BAD_DIGEST) {
            findings.push_back({Severity::Error, 0,
                                L"start.exe does not match its signature (error " + HexCode(launcher.verdict) +
                                    L"): the file was changed after it was signed."});
        } else {
            // Windows XP may fail to read a signature that later Windows reads.
            findings.push_back({launcherSigning == LauncherSigning::Unconfirmed ? Severity::Error : Severity::Warning, 0,
                                L"start.exe's signature cannot be confirmed here (error " + HexCode(launcher.verdict) +
                                    L"): where Windows Vista or later cannot confirm it, the launcher runs no "
                                    L"installer; where Windows XP cannot, it runs the installer without checking its "
                                    L"signature."});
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
    CheckConfigurationSignature(folder, launcher, findings);
    const DriveSignature installerSignature =
        installerPath.empty() ? DriveSignature() : ReadDriveSignature(installerPath);
    CheckReadableAlikeOnWindowsXp(folder, launcherSignature.xp, installerPath.empty() ? nullptr : &installerSignature,
                                  findings);
    if (installerPath.empty()) {
        return;
    }
    const std::wstring name = L"the installer " + reading.cmdName;
    const SignatureFacts& installer = installerSignature.facts;
    if (!installerSignature.readerFailure.empty()) {
        findings.push_back({Severity::Error, 0,
                            name + L" cannot be read: Windows' trust provider failed on it (" +
                                installerSignature.readerFailure + L"): start.exe does not run it."});
        CheckInstallerFolder(installerPath, launcher, true, findings);
        return;
    }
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
    CheckInstallerFolder(installerPath, launcher, true, findings);
}

bool UseImageShortNames(const std::wstring& driveFolder, const std::wstring& file)
{
    const DriveFile names(file, 1024 * 1024);
    if (names.GetState() != DriveFile::State::Read) {
        return false;
    }
    fromImage = true;
    const std::wstring text = DecodeForScan(names.GetBytes(), FileEncoding::Utf16Le);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(L'\n', at);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        const std::wstring line = text.substr(at, end - at);
        const std::size_t tab = line.find(L'\t');
        if (tab != std::wstring::npos) {
            imageShortNames[LoweredAscii(driveFolder + line.substr(0, tab))] = line.substr(tab + 1);
        }
        at = end + 1;
    }
    return true;
}

const wchar_t* const READ_SIGNATURE_MODE = L"--read-signature";

int AnswerSignatureRead(const std::wstring& path, const ConsoleOutput& output)
{
    const DriveSignature signature = ReadSignatureHere(path);
    output.WriteLine(L"verdict " + HexCode(signature.facts.verdict).substr(2));
    output.WriteLine(L"key " + HexBytes(signature.facts.publicKey));
    output.WriteLine(std::wstring(L"xp ") + (signature.xp == XpReading::Readable      ? L"readable"
                                              : signature.xp == XpReading::Sha256Alone ? L"sha256"
                                                                                       : L"none"));
    output.WriteLine(ANSWER_END);
    return 0;
}
