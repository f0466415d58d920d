// The rule by which a signed launcher runs only an installer signed with its own key, on real
// files signed at build time with throwaway keys (tests/scripts/make-signature-fixtures), read
// by the launcher's own code through Windows' trust provider.
#include "config/ConfigKeys.h"
#include "launch/FileSignature.h"
#include "launch/InstallerSignatureCheck.h"
#include "launch/SignatureRule.h"

#include "ScratchFolder.h"
#include "SeamReplaced.h"

#include <gtest/gtest.h>

#include <softpub.h>

#include <map>
#include <string>
#include <vector>

namespace {

std::wstring FixturePath(const std::wstring& name)
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring self = path;
    return self.substr(0, self.find_last_of(L'\\') + 1) + L"signatures\\" + name;
}

// What Windows answers where Wine's provider answers otherwise, by file name; files not named
// here get Wine's own answer.
std::map<std::wstring, LONG> windowsVerdicts;

LONG WINAPI VerifyAsWindows(HWND window, GUID* action, LPVOID data)
{
    // The real call always: it leaves the state from which the signer's key is read.
    const LONG verdict = WinVerifyTrust(window, action, data);
    const auto* trust = static_cast<WINTRUST_DATA*>(data);
    if (trust->dwStateAction != WTD_STATEACTION_VERIFY) {
        return verdict;
    }
    const std::wstring path = trust->pFile->pcwszFilePath;
    const auto injected = windowsVerdicts.find(path.substr(path.find_last_of(L'\\') + 1));
    return injected != windowsVerdicts.end() ? injected->second : verdict;
}

SignatureFacts Read(const std::wstring& name)
{
    const std::wstring path = FixturePath(name);
    const UniqueHandle<FileHandleTraits> file = OpenForVerifying(path);
    EXPECT_TRUE(file) << "missing fixture " << std::string(name.begin(), name.end());
    return ReadFileSignature(path, file.get());
}

// No verdict to inject: Wine answers as Windows does.
const LONG AS_WINE = 1;

struct RuleCase {
    const char* name;
    const wchar_t* launcher;
    const wchar_t* installer;
    // Windows' answer for the installer, where Wine's differs (then Wine's is 0), or AS_WINE.
    LONG windowsVerdict;
    // The launcher's own answer as Windows gives it, or AS_WINE.
    LONG windowsLauncherVerdict;
    LauncherSigning launcherSigning;
    InstallerSigning installerSigning;
};

// Windows' answers: CERT_E_UNTRUSTEDROOT where the PC does not trust the self-signed root
// (Wine: 0), CERT_E_EXPIRED for a certificate expired without a time stamp (Wine: 0),
// TRUST_E_BAD_DIGEST for a package changed after signing (Wine does not check a package's
// digest: 0). What Wine checks for real: a program's digest, no signature, and the keys.
const RuleCase RULE_CASES[] = {
    {"LauncherUnsigned", L"unsigned.exe", L"b.exe", AS_WINE, AS_WINE, LauncherSigning::Unsigned,
     InstallerSigning::OtherKey},
    {"SameKeyTrustedRoot", L"a.exe", L"a.exe", AS_WINE, AS_WINE, LauncherSigning::Signed, InstallerSigning::SameKey},
    {"SameKeyUntrustedRoot", L"a.exe", L"a.exe", CERT_E_UNTRUSTEDROOT, CERT_E_UNTRUSTEDROOT, LauncherSigning::Signed,
     InstallerSigning::SameKey},
    {"RenewedCertificate", L"a.exe", L"a-renewed.exe", CERT_E_UNTRUSTEDROOT, CERT_E_UNTRUSTEDROOT,
     LauncherSigning::Signed, InstallerSigning::SameKey},
    {"ExpiredCertificate", L"a.exe", L"a-expired.exe", CERT_E_EXPIRED, AS_WINE, LauncherSigning::Signed,
     InstallerSigning::SameKey},
    {"LauncherExpiredCertificate", L"a-expired.exe", L"a.exe", AS_WINE, CERT_E_EXPIRED, LauncherSigning::Signed,
     InstallerSigning::SameKey},
    {"InstallerUnsigned", L"a.exe", L"unsigned.exe", AS_WINE, AS_WINE, LauncherSigning::Signed,
     InstallerSigning::NotSigned},
    {"OtherKey", L"a.exe", L"b.exe", AS_WINE, AS_WINE, LauncherSigning::Signed, InstallerSigning::OtherKey},
    {"OtherKeyUntrustedRoot", L"a.exe", L"b.exe", CERT_E_UNTRUSTEDROOT, CERT_E_UNTRUSTEDROOT, LauncherSigning::Signed,
     InstallerSigning::OtherKey},
    {"ByteChanged", L"a.exe", L"a-changed.exe", AS_WINE, AS_WINE, LauncherSigning::Signed,
     InstallerSigning::DoesNotVerify},
    {"PackageSameKey", L"a.exe", L"a.msi", CERT_E_UNTRUSTEDROOT, AS_WINE, LauncherSigning::Signed,
     InstallerSigning::SameKey},
    {"PackageRenewedCertificate", L"a.exe", L"a-renewed.msi", AS_WINE, AS_WINE, LauncherSigning::Signed,
     InstallerSigning::SameKey},
    {"PackageUnsigned", L"a.exe", L"unsigned.msi", AS_WINE, AS_WINE, LauncherSigning::Signed,
     InstallerSigning::NotSigned},
    {"PackageOtherKey", L"a.exe", L"b.msi", AS_WINE, AS_WINE, LauncherSigning::Signed, InstallerSigning::OtherKey},
    {"PackageByteChanged", L"a.exe", L"a-changed.msi", TRUST_E_BAD_DIGEST, AS_WINE, LauncherSigning::Signed,
     InstallerSigning::DoesNotVerify},
    // Windows XP without SHA-2 support cannot read the launcher's SHA-256 signature.
    {"LauncherUnreadable", L"a.exe", L"unsigned.exe", AS_WINE, NTE_BAD_ALGID, LauncherSigning::Unreadable,
     InstallerSigning::NotSigned},
    {"LauncherChanged", L"a-changed.exe", L"a.exe", AS_WINE, AS_WINE, LauncherSigning::Unreadable,
     InstallerSigning::SameKey},
};

class SignatureRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(SignatureRule, DecidesByIntegrityAndKey)
{
    const RuleCase& c = GetParam();
    const SeamReplaced<decltype(VerifyTrustForSignature)> seam(VerifyTrustForSignature, &VerifyAsWindows);
    windowsVerdicts.clear();
    // The launcher and the installer may be the same file: the launcher's answer is read first.
    if (c.windowsLauncherVerdict != AS_WINE) {
        windowsVerdicts[c.launcher] = c.windowsLauncherVerdict;
    }
    const SignatureFacts launcher = Read(c.launcher);
    windowsVerdicts.clear();
    if (c.windowsVerdict != AS_WINE) {
        windowsVerdicts[c.installer] = c.windowsVerdict;
    }
    const SignatureFacts installer = Read(c.installer);
    windowsVerdicts.clear();

    // As Windows XP judges it: the table's Unreadable rows are Unconfirmed on later Windows (below).
    EXPECT_EQ(c.launcherSigning, JudgeLauncherSigning(launcher, false)) << HexCode(launcher.verdict).c_str();
    if (c.launcherSigning == LauncherSigning::Signed) {
        EXPECT_EQ(c.installerSigning, JudgeInstallerSigning(launcher, installer)) << HexCode(installer.verdict).c_str();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SignatureRule, ::testing::ValuesIn(RULE_CASES),
                         [](const ::testing::TestParamInfo<RuleCase>& info) { return info.param.name; });

// Only Windows XP, which may not read a SHA-256 signature and whose code for it cannot be told,
// counts a launcher whose signature it does not confirm as unsigned; later Windows then runs
// nothing that the signature would vouch for.
TEST(SignatureRule, LauncherVerdictsByWindowsVersion)
{
    const std::vector<BYTE> key = {1, 2, 3};
    const struct {
        const char* name;
        LONG verdict;
        bool keyRead;
        LauncherSigning onXp;
        LauncherSigning onVistaAndLater;
    } cases[] = {
        {"no signature", TRUST_E_NOSIGNATURE, false, LauncherSigning::Unsigned, LauncherSigning::Unsigned},
        {"no signature in a file of its kind", TRUST_E_SUBJECT_FORM_UNKNOWN, false, LauncherSigning::Unsigned,
         LauncherSigning::Unsigned},
        {"confirmed", 0, true, LauncherSigning::Signed, LauncherSigning::Signed},
        {"root not trusted", CERT_E_UNTRUSTEDROOT, true, LauncherSigning::Signed, LauncherSigning::Signed},
        {"SHA-256 on XP without SHA-2", NTE_BAD_ALGID, false, LauncherSigning::Unreadable,
         LauncherSigning::Unconfirmed},
        {"changed since signing", TRUST_E_BAD_DIGEST, true, LauncherSigning::Unreadable, LauncherSigning::Unconfirmed},
        {"sharing violation", static_cast<LONG>(HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION)), false,
         LauncherSigning::Unreadable, LauncherSigning::Unconfirmed},
        {"certificate explicitly distrusted", TRUST_E_EXPLICIT_DISTRUST, true, LauncherSigning::Unreadable,
         LauncherSigning::Unconfirmed},
        {"certificate revoked", CERT_E_REVOKED, true, LauncherSigning::Unreadable, LauncherSigning::Unconfirmed},
        {"confirmed, its signer's key unread", 0, false, LauncherSigning::Unreadable, LauncherSigning::Unconfirmed},
    };
    for (const auto& c : cases) {
        SignatureFacts facts;
        facts.verdict = c.verdict;
        if (c.keyRead) {
            facts.publicKey = key;
        }
        EXPECT_EQ(c.onXp, JudgeLauncherSigning(facts, false)) << c.name << " on Windows XP";
        EXPECT_EQ(c.onVistaAndLater, JudgeLauncherSigning(facts, true)) << c.name << " on Windows Vista and later";
    }
}

// What Wine's own provider answers for what it does check, and that the key is read from the
// signer's certificate, not from its thumbprint: a renewed certificate gives the same key.
TEST(FileSignature, ReadsVerdictAndSignerKey)
{
    const SignatureFacts a = Read(L"a.exe");
    const SignatureFacts renewed = Read(L"a-renewed.exe");
    const SignatureFacts b = Read(L"b.exe");
    EXPECT_FALSE(a.publicKey.empty());
    EXPECT_EQ(a.publicKey, renewed.publicKey);
    EXPECT_NE(a.publicKey, b.publicKey);
    EXPECT_EQ(a.publicKey, Read(L"a.msi").publicKey);
    EXPECT_EQ(TRUST_E_NOSIGNATURE, Read(L"unsigned.exe").verdict);
    EXPECT_EQ(TRUST_E_NOSIGNATURE, Read(L"unsigned.msi").verdict);
    EXPECT_EQ(TRUST_E_BAD_DIGEST, Read(L"a-changed.exe").verdict);
}

// A file of another kind (a batch file named as installer) counts as not signed.
TEST(FileSignature, FileThatCannotBeSignedCountsAsUnsigned)
{
    const SignatureFacts key = Read(L"a.exe");
    const SignatureFacts text = Read(L"a.pem");
    EXPECT_EQ(InstallerSigning::NotSigned, JudgeInstallerSigning(key, text)) << HexCode(text.verdict).c_str();
}

// While the launcher holds the installer, nobody can change, rename or delete it; others may
// still read it (Windows' loader, the installer reading itself).
TEST(FileSignature, OpenFileCannotBeSwapped)
{
    const std::wstring path = FixturePath(L"a.exe");
    const UniqueHandle<FileHandleTraits> held = OpenForVerifying(path);
    ASSERT_TRUE(held);
    const UniqueHandle<FileHandleTraits> writer(
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(writer);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    const std::wstring moved = FixturePath(L"a-moved.exe");
    EXPECT_FALSE(MoveFileW(path.c_str(), moved.c_str()));
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    const UniqueHandle<FileHandleTraits> reader(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(reader);
}

// What the launcher asks of the trust provider, seen through the seam: none of it can be
// seen in Wine's answers (Wine never goes online and shows no dialogs).
std::vector<WINTRUST_DATA> calls;
std::vector<HANDLE> files;

LONG WINAPI RecordCall(HWND window, GUID* action, LPVOID data)
{
    EXPECT_EQ(INVALID_HANDLE_VALUE, static_cast<HANDLE>(window));
    const GUID verify = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    EXPECT_TRUE(IsEqualGUID(verify, *action));
    const auto* trust = static_cast<WINTRUST_DATA*>(data);
    calls.push_back(*trust);
    files.push_back(trust->pFile->hFile);
    return WinVerifyTrust(window, action, data);
}

TEST(FileSignature, AsksOfflineWithoutUserAndClosesItsState)
{
    const SeamReplaced<decltype(VerifyTrustForSignature)> seam(VerifyTrustForSignature, &RecordCall);
    calls.clear();
    files.clear();
    const std::wstring path = FixturePath(L"a.exe");
    const UniqueHandle<FileHandleTraits> file = OpenForVerifying(path);
    ReadFileSignature(path, file.get());
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(static_cast<DWORD>(WTD_STATEACTION_VERIFY), calls[0].dwStateAction);
    EXPECT_EQ(static_cast<DWORD>(WTD_STATEACTION_CLOSE), calls[1].dwStateAction);
    EXPECT_EQ(file.get(), files[0]) << "verified through the handle that is held";
    EXPECT_EQ(static_cast<DWORD>(WTD_UI_NONE), calls[0].dwUIChoice);
    EXPECT_EQ(static_cast<DWORD>(WTD_REVOKE_NONE), calls[0].fdwRevocationChecks);
    EXPECT_EQ(static_cast<DWORD>(WTD_CHOICE_FILE), calls[0].dwUnionChoice);
    // Wine reports a Windows after XP, where the flag exists.
    EXPECT_EQ(static_cast<DWORD>(WTD_CACHE_ONLY_URL_RETRIEVAL), calls[0].dwProvFlags);
}

std::vector<BYTE> FirstBytes(const std::wstring& name, DWORD count)
{
    const UniqueHandle<FileHandleTraits> file = OpenForVerifying(FixturePath(name));
    std::vector<BYTE> bytes(count);
    DWORD read = 0;
    ReadFile(file.get(), bytes.data(), count, &read, nullptr);
    bytes.resize(read);
    return bytes;
}

// The look at the launcher's own headers that spares an unsigned launcher the trust provider:
// it must see every signed program, and no signature where there is none.
TEST(CertificateTable, ListedInTheHeadersOfSignedProgramsOnly)
{
    for (const wchar_t* name : {L"a.exe", L"a-renewed.exe", L"b.exe", L"a-changed.exe"}) {
        const std::vector<BYTE> headers = FirstBytes(name, 4096);
        EXPECT_TRUE(HasCertificateTable(headers.data(), headers.size())) << std::string(name, name + wcslen(name));
    }
    for (const wchar_t* name : {L"unsigned.exe", L"a.msi", L"a.pem"}) {
        const std::vector<BYTE> headers = FirstBytes(name, 4096);
        EXPECT_FALSE(HasCertificateTable(headers.data(), headers.size())) << std::string(name, name + wcslen(name));
    }
    // Cut short: the headers are not read past what was given.
    const std::vector<BYTE> signedHeaders = FirstBytes(L"a.exe", 4096);
    EXPECT_FALSE(HasCertificateTable(signedHeaders.data(), 64));
    // This test program, as Windows loaded it.
    const auto* self = reinterpret_cast<const BYTE*>(GetModuleHandleW(nullptr));
    MEMORY_BASIC_INFORMATION region = {};
    ASSERT_NE(0u, VirtualQuery(self, &region, sizeof(region)));
    EXPECT_FALSE(HasCertificateTable(self, region.RegionSize));
}

// The configuration's detached signature, read by crypt32 as the launcher reads it: only a
// signature of this very text by the launcher's key lets it name an installer.
struct ConfigurationCase {
    const char* name;
    const wchar_t* content;
    const wchar_t* signature;
    InstallerSigning signing;
};

const ConfigurationCase CONFIGURATION_CASES[] = {
    {"SameKey", L"TolvaDevice.Inf", L"a.sig", InstallerSigning::SameKey},
    {"RenewedCertificate", L"TolvaDevice.Inf", L"a-renewed.sig", InstallerSigning::SameKey},
    {"Sha1ForWindowsXp", L"TolvaDevice.Inf", L"a-sha1.sig", InstallerSigning::SameKey},
    {"OtherKey", L"TolvaDevice.Inf", L"b.sig", InstallerSigning::OtherKey},
    {"ChangedSinceSigning", L"changed.Inf", L"a.sig", InstallerSigning::DoesNotVerify},
    {"Unsigned", L"TolvaDevice.Inf", L"none.sig", InstallerSigning::NotSigned},
    {"NotASignature", L"TolvaDevice.Inf", L"a.pem", InstallerSigning::DoesNotVerify},
};

class ConfigurationSignature : public ::testing::TestWithParam<ConfigurationCase> {};

TEST_P(ConfigurationSignature, FollowedOnlyWhenSignedWithTheLaunchersKey)
{
    const ConfigurationCase& c = GetParam();
    const SignatureFacts launcher = Read(L"a.exe");
    const UniqueHandle<FileHandleTraits> content = OpenForVerifying(FixturePath(c.content));
    ASSERT_TRUE(content);
    const SignatureFacts facts = ReadDetachedSignature(content.get(), FixturePath(c.signature));
    EXPECT_EQ(c.signing, JudgeInstallerSigning(launcher, facts)) << HexCode(facts.verdict).c_str();
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigurationSignature, ::testing::ValuesIn(CONFIGURATION_CASES),
                         [](const ::testing::TestParamInfo<ConfigurationCase>& info) { return info.param.name; });

// The verdicts behind the lines, and that the content is read from its start whatever was read
// of it before.
TEST(ConfigurationSignature, ReadsFromTheStartAndTellsWhy)
{
    const UniqueHandle<FileHandleTraits> content = OpenForVerifying(FixturePath(L"TolvaDevice.Inf"));
    ASSERT_TRUE(content);
    BYTE skipped[8] = {};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(content.get(), skipped, sizeof(skipped), &read, nullptr));
    const SignatureFacts a = ReadDetachedSignature(content.get(), FixturePath(L"a.sig"));
    EXPECT_EQ(0, a.verdict);
    EXPECT_EQ(Read(L"a.exe").publicKey, a.publicKey);
    EXPECT_EQ(TRUST_E_NOSIGNATURE, ReadDetachedSignature(content.get(), FixturePath(L"none.sig")).verdict);
    const UniqueHandle<FileHandleTraits> changed = OpenForVerifying(FixturePath(L"changed.Inf"));
    EXPECT_EQ(NTE_BAD_SIGNATURE, ReadDetachedSignature(changed.get(), FixturePath(L"a.sig")).verdict);
}

// A signature or a configuration larger than a configuration can be is not read at all: the
// size of the open file decides before anything is read (sparse files of 2 GiB, made here).
TEST(ConfigurationSignature, OneTooLargeToBeGenuineIsNotRead)
{
    const ScratchFolder folder;
    const std::string signature = ReadFileBytes(FixturePath(L"a.sig"));
    const std::string text = ReadFileBytes(FixturePath(L"TolvaDevice.Inf"));
    folder.Write(L"large.sig", signature);
    folder.Extend(L"large.sig", 2ull << 30);
    folder.Write(L"large.Inf", text);
    folder.Extend(L"large.Inf", CONFIG_SIZE_BOUND + 1);
    folder.Write(L"bound.sig", signature);
    folder.Extend(L"bound.sig", CONFIG_SIZE_BOUND);
    const UniqueHandle<FileHandleTraits> content = OpenForVerifying(FixturePath(L"TolvaDevice.Inf"));
    const UniqueHandle<FileHandleTraits> large = OpenForVerifying(folder.File(L"large.Inf"));
    ASSERT_TRUE(content && large);
    const LONG tooLarge = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    const DWORD started = GetTickCount();
    EXPECT_EQ(tooLarge, ReadDetachedSignature(content.get(), folder.File(L"large.sig")).verdict);
    EXPECT_EQ(tooLarge, ReadDetachedSignature(large.get(), FixturePath(L"a.sig")).verdict);
    EXPECT_LT(GetTickCount() - started, 10000u);
    // At the bound it is read: the signature at its start holds (crypt32 ignores the zeros after it).
    EXPECT_EQ(0, ReadDetachedSignature(content.get(), folder.File(L"bound.sig")).verdict);
}

struct KindCase {
    const char* name;
    const wchar_t* installerName;
    // The fixture whose content the installer has; null: an empty file.
    const wchar_t* content;
    InstallerKind kind;
    // What the content is, whatever the name.
    InstallerKind found;
};

const InstallerKind PROGRAM = InstallerKind::Program;
const InstallerKind PACKAGE = InstallerKind::Package;
const InstallerKind NEITHER = InstallerKind::OtherContent;

const KindCase KIND_CASES[] = {
    {"Program", L"E:\\setup.exe", L"a.exe", InstallerKind::Program, PROGRAM},
    {"ProgramCapitals", L"E:\\SETUP.EXE", L"a.exe", InstallerKind::Program, PROGRAM},
    {"Package", L"E:\\setup.msi", L"a.msi", InstallerKind::Package, PACKAGE},
    {"ProgramRenamedHta", L"E:\\setup.hta", L"a.exe", InstallerKind::OtherName, PROGRAM},
    {"ProgramRenamedJs", L"E:\\setup.js", L"a.exe", InstallerKind::OtherName, PROGRAM},
    {"ProgramRenamedCmd", L"E:\\setup.cmd", L"a.exe", InstallerKind::OtherName, PROGRAM},
    {"ProgramRenamedExeHta", L"E:\\setup.exe.hta", L"a.exe", InstallerKind::OtherName, PROGRAM},
    {"NoExtensionInAFolderNamedExe", L"E:\\tools.exe\\setup", L"a.exe", InstallerKind::OtherName, PROGRAM},
    {"PackageNamedExe", L"E:\\setup.exe", L"a.msi", InstallerKind::OtherContent, PACKAGE},
    {"ProgramNamedMsi", L"E:\\setup.msi", L"a.exe", InstallerKind::OtherContent, PROGRAM},
    {"TextNamedExe", L"E:\\setup.exe", L"a.pem", InstallerKind::OtherContent, NEITHER},
    {"TextNamedMsi", L"E:\\setup.msi", L"TolvaDevice.Inf", InstallerKind::OtherContent, NEITHER},
    {"EmptyNamedExe", L"E:\\setup.exe", nullptr, InstallerKind::OtherContent, NEITHER},
};

class InstallerKindRule : public ::testing::TestWithParam<KindCase> {};

TEST_P(InstallerKindRule, ByNameAndContent)
{
    const KindCase& c = GetParam();
    const std::vector<BYTE> head =
        c.content != nullptr ? FirstBytes(c.content, static_cast<DWORD>(INSTALLER_HEAD_BYTES)) : std::vector<BYTE>();
    EXPECT_EQ(c.kind, JudgeInstallerKind(c.installerName, head.data(), head.size()));
    EXPECT_EQ(c.found, ContentKind(head.data(), head.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallerKindRule, ::testing::ValuesIn(KIND_CASES),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return info.param.name; });

// A program's headers cut short, before its "PE" signature or within its file header.
TEST(InstallerKindRule, ProgramHeadersCutShortAreNoProgram)
{
    const std::vector<BYTE> head = FirstBytes(L"a.exe", 4096);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(head.data());
    const std::size_t peAt = static_cast<std::size_t>(dos->e_lfanew);
    EXPECT_EQ(InstallerKind::Program, JudgeInstallerKind(L"setup.exe", head.data(), peAt + 4 + sizeof(IMAGE_FILE_HEADER)));
    EXPECT_EQ(InstallerKind::OtherContent,
              JudgeInstallerKind(L"setup.exe", head.data(), peAt + 4 + sizeof(IMAGE_FILE_HEADER) - 1));
    EXPECT_EQ(InstallerKind::OtherContent, JudgeInstallerKind(L"setup.exe", head.data(), 2));
    const std::vector<BYTE> package = FirstBytes(L"a.msi", 8);
    EXPECT_EQ(InstallerKind::OtherContent, JudgeInstallerKind(L"setup.msi", package.data(), 7));
}

struct NeighbourCase {
    const wchar_t* name;
    bool program;
    bool redirects;
    bool configuration;
};

// What lies beside E:\setup.exe.
const NeighbourCase NEIGHBOUR_CASES[] = {
    {L"x.dll", true, false, false},           {L"X.DLL", true, false, false},
    {L"control.ocx", true, false, false},     {L"driver.sys", true, false, false},
    {L"panel.cpl", true, false, false},       {L"old.drv", true, false, false},
    {L"other.exe", true, false, false},       {L"data1.cab", false, false, false},
    {L"readme.txt", false, false, false},     {L"dll", false, false, false},
    {L"x.dll.txt", false, false, false},      {L"setup.exe.local", false, true, false},
    {L"SETUP.EXE.LOCAL", false, true, false}, {L"setup.exe.manifest", false, true, false},
    {L"start.exe.local", false, false, false}, {L"setup.local", false, false, false},
    {L"other.exe.manifest", false, false, false}, {L"data.msi", true, false, false},
    {L"UPDATE.MSP", true, false, false},      {L"language.mst", true, false, false},
    {L"msi", false, false, false},            {L"setup.exe.config", false, false, true},
    {L"Helper.DLL.Config", false, false, true}, {L"config", false, false, false},
    {L"setup.config.txt", false, false, false},
};

TEST(NeighbourRule, ProgramsAndRedirections)
{
    for (const NeighbourCase& c : NEIGHBOUR_CASES) {
        const std::string name(c.name, c.name + wcslen(c.name));
        EXPECT_EQ(c.program, CarriesCode(c.name)) << name;
        EXPECT_EQ(c.redirects, RedirectsProgram(c.name, L"E:\\setup.exe")) << name;
        EXPECT_EQ(c.configuration, IsProgramConfiguration(c.name)) << name;
    }
}

struct LineCase {
    const char* name;
    InstallerSigning signing;
    LONG verdict;
    const wchar_t* line;
    // For the run's last line.
    const wchar_t* words;
};

const LineCase LINE_CASES[] = {
    {"NotSigned", InstallerSigning::NotSigned, TRUST_E_NOSIGNATURE,
     L"start.exe: the installer E:\\setup.exe is not signed: it is not run\n", L"it is not signed"},
    {"DoesNotVerify", InstallerSigning::DoesNotVerify, TRUST_E_BAD_DIGEST,
     L"start.exe: the installer E:\\setup.exe does not match its signature, error 0x80096010: it is not run\n",
     L"it does not match its signature"},
    {"OtherKey", InstallerSigning::OtherKey, 0,
     L"start.exe: the installer E:\\setup.exe is signed with another key than start.exe: it is not run\n",
     L"it is signed with another key than start.exe"},
    {"SameKey", InstallerSigning::SameKey, 0, L"", L""},
};

class RefusedLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(RefusedLine, SaysWhy)
{
    const LineCase& c = GetParam();
    EXPECT_EQ(c.line, RefusedInstallerLine(c.signing, L"E:\\setup.exe", c.verdict));
    EXPECT_EQ(c.words, RefusalWords(c.line, L"E:\\setup.exe"));
}

TEST(RefusalWords, NameTheInstallerAsItAndLeaveTheErrorCodeOut)
{
    const std::wstring setup = L"E:\\setup.exe";
    const struct {
        std::wstring installer;
        std::wstring line;
        std::wstring words;
    } cases[] = {
        {setup, RefusedConfigurationLine(InstallerSigning::DoesNotVerify, L"E:\\TolvaDevice.Inf", NTE_BAD_SIGNATURE),
         L"the configuration E:\\TolvaDevice.Inf does not match its signature"},
        {L"E:\\setup.hta", RefusedKindLine(InstallerKind::OtherName, L"E:\\setup.hta"),
         L"it is named neither .exe nor .msi"},
        {setup, RefusedNeighbourLine(InstallerSigning::NotSigned, setup, L"E:\\helper.dll", TRUST_E_NOSIGNATURE),
         L"E:\\helper.dll beside it is not signed"},
        {setup, RedirectingNeighbourLine(setup, L"E:\\setup.exe.local"),
         L"E:\\setup.exe.local beside it would change the DLLs that it loads"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.words, RefusalWords(c.line, c.installer)) << "for the line " << testing::PrintToString(c.line);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedLine, ::testing::ValuesIn(LINE_CASES),
                         [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST(SignatureLines, ConfigurationKindAndNeighbours)
{
    const std::wstring config = L"E:\\TolvaDevice.Inf";
    EXPECT_EQ(L"start.exe: the configuration E:\\TolvaDevice.Inf is not signed: the installer is not run\n",
              RefusedConfigurationLine(InstallerSigning::NotSigned, config, TRUST_E_NOSIGNATURE));
    EXPECT_EQ(L"start.exe: the configuration E:\\TolvaDevice.Inf does not match its signature, error 0x80090006: the "
              L"installer is not run\n",
              RefusedConfigurationLine(InstallerSigning::DoesNotVerify, config, NTE_BAD_SIGNATURE));
    EXPECT_EQ(L"start.exe: the configuration E:\\TolvaDevice.Inf is signed with another key than start.exe: the "
              L"installer is not run\n",
              RefusedConfigurationLine(InstallerSigning::OtherKey, config, 0));
    EXPECT_EQ(L"", RefusedConfigurationLine(InstallerSigning::SameKey, config, 0));
    EXPECT_EQ(L"start.exe: the installer E:\\setup.hta is named neither .exe nor .msi: it is not run\n",
              RefusedKindLine(InstallerKind::OtherName, L"E:\\setup.hta"));
    EXPECT_EQ(L"start.exe: the installer E:\\setup.exe is not a Windows program as its name says: it is not run\n",
              RefusedKindLine(InstallerKind::OtherContent, L"E:\\setup.exe"));
    EXPECT_EQ(L"start.exe: the installer E:\\setup.MSI is not a Windows Installer package as its name says: it is "
              L"not run\n",
              RefusedKindLine(InstallerKind::OtherContent, L"E:\\setup.MSI"));
    EXPECT_EQ(L"", RefusedKindLine(InstallerKind::Package, L"E:\\setup.msi"));
    // Where the content is the other kind, the line says so.
    EXPECT_EQ(L"start.exe: the installer E:\\setup.exe is a Windows Installer package, not a Windows program as its "
              L"name says: it is not run\n",
              RefusedKindLine(InstallerKind::OtherContent, L"E:\\setup.exe", InstallerKind::Package));
    EXPECT_EQ(L"start.exe: the installer E:\\setup.msi is a Windows program, not a Windows Installer package as its "
              L"name says: it is not run\n",
              RefusedKindLine(InstallerKind::OtherContent, L"E:\\setup.msi", InstallerKind::Program));
    EXPECT_EQ(L"start.exe: the installer E:\\setup.hta is named neither .exe nor .msi: it is not run\n",
              RefusedKindLine(InstallerKind::OtherName, L"E:\\setup.hta", InstallerKind::Program));
    EXPECT_EQ(L"start.exe: E:\\x.dll beside the installer E:\\setup.exe is not signed: the installer is not run\n",
              RefusedNeighbourLine(InstallerSigning::NotSigned, L"E:\\setup.exe", L"E:\\x.dll", TRUST_E_NOSIGNATURE));
    EXPECT_EQ(L"start.exe: E:\\x.dll beside the installer E:\\setup.exe is signed with another key than start.exe: the "
              L"installer is not run\n",
              RefusedNeighbourLine(InstallerSigning::OtherKey, L"E:\\setup.exe", L"E:\\x.dll", 0));
    EXPECT_EQ(L"start.exe: E:\\setup.exe.local beside the installer E:\\setup.exe would change the DLLs that it "
              L"loads: the installer is not run\n",
              RedirectingNeighbourLine(L"E:\\setup.exe", L"E:\\setup.exe.local"));
}

TEST(InstallerKindRule, ARefusalsErrorCodeSaysWhatWasRefused)
{
    const struct {
        InstallerKind kind;
        const wchar_t* path;
        DWORD error;
    } cases[] = {
        {InstallerKind::OtherName, L"E:\\setup.hta", 577},
        {InstallerKind::OtherContent, L"E:\\setup.exe", ERROR_BAD_EXE_FORMAT},
        {InstallerKind::OtherContent, L"E:\\SETUP.MSI", ERROR_INSTALL_PACKAGE_INVALID},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error, KindRefusal(c.kind, c.path)) << testing::PrintToString(std::wstring(c.path));
    }
    EXPECT_EQ(L"it is a Windows Installer package, not a Windows program as its name says",
              RefusalWords(RefusedKindLine(InstallerKind::OtherContent, L"E:\\setup.exe", InstallerKind::Package),
                           L"E:\\setup.exe"));
}

TEST(SignatureLines, UnreadableLauncherNamesTheCode)
{
    EXPECT_EQ(L"start.exe: its own signature cannot be confirmed on this Windows, error 0x80090008: the installer "
              L"is run without checking its signature\n",
              UnreadableLauncherLine(NTE_BAD_ALGID));
    const std::wstring unconfirmed = UnconfirmedLauncherLine(TRUST_E_EXPLICIT_DISTRUST);
    EXPECT_EQ(L"start.exe: the signature of start.exe is not confirmed, error 0x800B0111: the installer is not run\n",
              unconfirmed);
    EXPECT_EQ(L"the signature of start.exe is not confirmed", RefusalWords(unconfirmed, std::wstring()));
}

} // namespace
