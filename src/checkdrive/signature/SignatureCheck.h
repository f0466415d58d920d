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
// when the drive holds none) and what lies beside it, read and judged by the launcher's own
// code: a signed launcher runs only an installer signed with its key, beside programs of its key
// only, from a configuration signed with its key, and tells the owner of a refusal only through
// [InstallError].
void CheckSignatures(const std::wstring& folder, const std::wstring& installerPath, const ConfigReading& reading,
                     std::vector<Finding>& findings);

// Whether start.exe in the folder carries a signature that this PC confirms, as the launcher
// judges its own.
bool IsLauncherSigned(const std::wstring& folder);

// Takes the 8.3 names of a drive read from an image (driveFolder, ending in a backslash) from
// file, UTF-16LE with a byte order mark, a line "PATH<tab>SHORT" for each entry whose 8.3 name
// is not its long name, PATH below driveFolder: Windows finds the image's files by them, where
// the folder that holds the copy has names of this PC's making. Given before the check; false
// when the file cannot be read.
bool UseImageShortNames(const std::wstring& driveFolder, const std::wstring& file);

// The child's mode that reads a package's signature for the checker (`PROGRAM --read-signature
// PATH`, see ReadDriveSignature), and what the child does: writes the verdict, the signer's key
// and whether Windows XP reads it, then ANSWER_END. Returns its exit code.
extern const wchar_t* const READ_SIGNATURE_MODE;
int AnswerSignatureRead(const std::wstring& path, const ConsoleOutput& output);
