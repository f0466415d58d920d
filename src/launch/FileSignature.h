#pragma once

#include "common/UniqueHandle.h"
#include "launch/SignatureRule.h"

#include <windows.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <string>

// A file opened for reading with read sharing only: while it is open nobody can write,
// rename or delete it, so that what was verified is what is run.
UniqueHandle<FileHandleTraits> OpenForVerifying(const std::wstring& path);

// The Authenticode signature of the file, read through the open handle: no user interface,
// no revocation check, and on Vista and later no network at all (XP knows no such flag), so
// that an offline PC never waits. A file that cannot be read gives its error as the verdict.
SignatureFacts ReadFileSignature(const std::wstring& path, HANDLE file);

// The detached signature at signaturePath (PKCS #7, DER) of the content read through the open
// handle: verdict 0 and the signer's key when it holds, TRUST_E_NOSIGNATURE when there is no
// signature file, else why it does not hold (NTE_BAD_SIGNATURE for content changed since;
// HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE) for a signature or content larger than
// CONFIG_SIZE_BOUND, which is not read).
// The signature's own certificate names the signer: only the key counts, as for a program.
// Wine's crypt32 does not compare the content with the digest among a signature's signed
// attributes, which Windows does; a signature without them (openssl cms -noattr, as the kit
// makes it) is checked against the content by both.
SignatureFacts ReadDetachedSignature(HANDLE content, const std::wstring& signaturePath);

// The trust call that ReadFileSignature makes: WinVerifyTrust. Wine's trust provider answers
// 0 where Windows answers CERT_E_UNTRUSTEDROOT (a root the PC does not trust) or
// CERT_E_EXPIRED, and does not check the digest of a Windows Installer package at all: tests
// put a function here that calls the real one and answers as Windows does.
extern decltype(&::WinVerifyTrust) VerifyTrustForSignature;
