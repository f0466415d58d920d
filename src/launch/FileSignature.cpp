/*
 * Verifies signatures in two ways and gives both results as SignatureFacts: a verdict, 0 when the
 * signature holds, and the signer's public key as comparable bytes. A program's embedded signature
 * goes through the trust provider, a configuration's detached one through the message functions of
 * crypt32. Both work on a handle that the caller keeps open, and both build the key with KeyBytes,
 * so keys from either way can be compared byte by byte.
 */
#include "launch/FileSignature.h"

#include "config/ConfigKeys.h"
#include "launch/WindowsVersion.h"

#include <softpub.h>

#include <string>

// Both the verifying and the closing call go through this pointer, so a function put here has to
// pass on the close as well.
decltype(&::WinVerifyTrust) VerifyTrustForSignature = &::WinVerifyTrust;

namespace {

// Writes the size as four bytes, lowest first, then the data: 300 bytes are preceded by 44, 1, 0,
// 0. Without the counts, "AB" with "C" and "A" with "BC" would give the same bytes. An empty part
// still adds its four zeros.
void AppendCounted(std::vector<BYTE>& bytes, const BYTE* data, DWORD size)
{
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<BYTE>(size >> shift));
    }
    bytes.insert(bytes.end(), data, data + size);
}

// The key with its algorithm and their parameters (an elliptic curve's name), each counted,
// so that no two keys give the same bytes.
std::vector<BYTE> KeyBytes(const CERT_PUBLIC_KEY_INFO& key)
{
    std::vector<BYTE> bytes;
    const char* algorithm = key.Algorithm.pszObjId != nullptr ? key.Algorithm.pszObjId : "";
    AppendCounted(bytes, reinterpret_cast<const BYTE*>(algorithm),
                  static_cast<DWORD>(std::char_traits<char>::length(algorithm)));
    AppendCounted(bytes, key.Algorithm.Parameters.pbData, key.Algorithm.Parameters.cbData);
    AppendCounted(bytes, key.PublicKey.pbData, key.PublicKey.cbData);
    return bytes;
}

// The first signer's leaf certificate's key, from the state that a verification left.
std::vector<BYTE> SignerKey(HANDLE state)
{
    // Each step needs the one before it; a file without a signer ends as an empty key. The
    // structures belong to the state, so the key is copied out before the state is closed.
    CRYPT_PROVIDER_DATA* const data = state != nullptr ? WTHelperProvDataFromStateData(state) : nullptr;
    CRYPT_PROVIDER_SGNR* const signer = data != nullptr ? WTHelperGetProvSignerFromChain(data, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT* const leaf = signer != nullptr ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    if (leaf == nullptr || leaf->pCert == nullptr || leaf->pCert->pCertInfo == nullptr) {
        return std::vector<BYTE>();
    }
    return KeyBytes(leaf->pCert->pCertInfo->SubjectPublicKeyInfo);
}

// Call it right after the failed call, before another one changes the last error. Error 5 becomes
// 0x80070005; codes that are already HRESULTs, such as NTE_BAD_SIGNATURE, pass unchanged.
LONG LastErrorVerdict()
{
    return static_cast<LONG>(HRESULT_FROM_WIN32(GetLastError()));
}

// The whole file through its handle, from its start: 0, or why it was not read. A configuration
// and its signature are a few kilobytes: the open file's size is looked at before anything is
// read, and one larger than a configuration can be is not read at all (ERROR_FILE_TOO_LARGE).
LONG ReadWhole(HANDLE file, std::vector<BYTE>& bytes)
{
    DWORD high = 0;
    // 0xFFFFFFFF can be a failure or the low half of a real size, and only the last error tells
    // them apart, so it is cleared first.
    SetLastError(ERROR_SUCCESS);
    const DWORD size = GetFileSize(file, &high);
    if (GetLastError() != ERROR_SUCCESS) {
        return LastErrorVerdict();
    }
    if (high != 0 || size > CONFIG_SIZE_BOUND) {
        return static_cast<LONG>(HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE));
    }
    bytes.resize(size);
    DWORD read = 0;
    // The handle may have been read before, so the position is set back to the start. An empty
    // file needs no read. A read that comes up short without an error of its own gives
    // CRYPT_E_FILE_ERROR.
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        (size != 0 && (!ReadFile(file, bytes.data(), size, &read, nullptr) || read != size))) {
        return GetLastError() != ERROR_SUCCESS ? LastErrorVerdict() : CRYPT_E_FILE_ERROR;
    }
    return 0;
}

} // namespace

UniqueHandle<FileHandleTraits> OpenForVerifying(const std::wstring& path)
{
    // The open also fails while another program has the file open for writing, as that access is
    // not shared.
    return UniqueHandle<FileHandleTraits>(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

SignatureFacts ReadFileSignature(const std::wstring& path, HANDLE file)
{
    SignatureFacts facts;
    if (file == INVALID_HANDLE_VALUE || file == nullptr) {
        facts.verdict = static_cast<LONG>(HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE));
        return facts;
    }
    WINTRUST_FILE_INFO fileInfo = {};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = path.c_str();
    fileInfo.hFile = file;
    WINTRUST_DATA trust = {};
    trust.cbStruct = sizeof(trust);
    trust.dwUIChoice = WTD_UI_NONE;
    trust.fdwRevocationChecks = WTD_REVOKE_NONE;
    trust.dwUnionChoice = WTD_CHOICE_FILE;
    trust.pFile = &fileInfo;
    // Verifying this way leaves its state in hWVTStateData, which has to be released by the
    // closing call below, also when the verdict is a failure.
    trust.dwStateAction = WTD_STATEACTION_VERIFY;
    trust.dwProvFlags = IsWindowsMajorAbove5() ? WTD_CACHE_ONLY_URL_RETRIEVAL : 0;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    // INVALID_HANDLE_VALUE as the window: there is no user to ask.
    const HWND noUser = static_cast<HWND>(INVALID_HANDLE_VALUE);
    facts.verdict = VerifyTrustForSignature(noUser, &action, &trust);
    // The key is taken whatever the verdict, for instance with an untrusted root, so a key alone
    // does not mean that the signature holds.
    facts.publicKey = SignerKey(trust.hWVTStateData);
    trust.dwStateAction = WTD_STATEACTION_CLOSE;
    // The result of closing is dropped, so the verdict stays that of the verification.
    VerifyTrustForSignature(noUser, &action, &trust);
    return facts;
}

SignatureFacts ReadDetachedSignature(HANDLE content, const std::wstring& signaturePath)
{
    SignatureFacts facts;
    const UniqueHandle<FileHandleTraits> signatureFile = OpenForVerifying(signaturePath);
    if (!signatureFile) {
        const DWORD error = GetLastError();
        // Just a missing file counts as unsigned; a missing folder or a refused access keeps its
        // own error.
        facts.verdict = error == ERROR_FILE_NOT_FOUND ? TRUST_E_NOSIGNATURE : LastErrorVerdict();
        return facts;
    }
    std::vector<BYTE> signature;
    std::vector<BYTE> text;
    // The verdict carries the result of each step, and the content is read only once the signature
    // was. It is 0 from here on unless the check below fails.
    facts.verdict = ReadWhole(signatureFile.get(), signature);
    if (facts.verdict == 0) {
        facts.verdict = ReadWhole(content, text);
    }
    if (facts.verdict != 0) {
        return facts;
    }
    CRYPT_VERIFY_MESSAGE_PARA para = {};
    para.cbSize = sizeof(para);
    para.dwMsgAndCertEncodingType = PKCS_7_ASN_ENCODING | X509_ASN_ENCODING;
    const BYTE* parts[] = {text.data()};
    DWORD partSizes[] = {static_cast<DWORD>(text.size())};
    PCCERT_CONTEXT signer = nullptr;
    // Index 0 checks the first signer, and the content is passed as a single part.
    if (!CryptVerifyDetachedMessageSignature(&para, 0, signature.data(), static_cast<DWORD>(signature.size()), 1,
                                             parts, partSizes, &signer)) {
        facts.verdict = LastErrorVerdict();
    } else if (signer != nullptr && signer->pCertInfo != nullptr) {
        facts.publicKey = KeyBytes(signer->pCertInfo->SubjectPublicKeyInfo);
    }
    if (signer != nullptr) {
        // KeyBytes has copied the key by now, so the certificate context can be released.
        CertFreeCertificateContext(signer);
    }
    return facts;
}
