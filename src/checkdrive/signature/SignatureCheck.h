#pragma once

#include "checkdrive/config/ConfigReading.h"
#include "checkdrive/report/ConsoleOutput.h"
#include "checkdrive/report/Finding.h"

#include <string>
#include <vector>

// A file or folder NAME.local beside the launcher (folder ends in a backslash): Windows' loader
// would take the launcher's Common Controls from it, so the launcher refuses to run.
void CheckDotLocal(const std::wstring& folder, std::vector<Finding>& findings);

// The signatures of start.exe, of the configuration and of the installer (installerPath empty
// when the drive holds none), the installer's kind and what lies beside it, read and judged by
// the launcher's own code: a signed launcher runs only an installer signed with its key, named
// .exe or .msi as its content is, beside programs of its key only, from a configuration signed
// with its key, and tells the owner of a refusal only through [InstallError].
void CheckSignatures(const std::wstring& folder, const std::wstring& installerPath, const ConfigReading& reading,
                     std::vector<Finding>& findings);

// The child's mode that reads a package's signature for the checker (`PROGRAM --read-signature
// PATH`, see ReadDriveSignature), and what the child does: writes the verdict, the signer's key
// and whether Windows XP reads it, then ANSWER_END. Returns its exit code.
extern const wchar_t* const READ_SIGNATURE_MODE;
int AnswerSignatureRead(const std::wstring& path, const ConsoleOutput& output);
