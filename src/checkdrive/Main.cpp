// checkdrive: checks a camera drive folder for the launcher, reading its configuration
// file exactly as the launcher does.
#include "checkdrive/ConsoleOutput.h"
#include "checkdrive/DriveCheck.h"
#include "checkdrive/Finding.h"

#include <windows.h>

#include <exception>
#include <string>

namespace {

const int EXIT_ERRORS = 2;

const wchar_t* const USAGE =
    L"usage: checkdrive [--show] FOLDER\r\n"
    L"Checks the camera drive in FOLDER: start.exe, TolvaDevice.Inf and the installer it names.\r\n"
    L"--show  also print the error box's caption and text in each language.\r\n"
    L"Exit code: 0 all well, 1 warnings only, 2 errors.";

} // namespace

int wmain(int argc, wchar_t** argv)
{
    // A drive without a medium must give a finding, not a system dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const ConsoleOutput output;

    bool show = false;
    std::wstring folder;
    int folders = 0;
    for (int i = 1; i < argc; ++i) {
        const std::wstring argument = argv[i];
        if (argument == L"--show") {
            show = true;
        } else {
            folder = argument;
            ++folders;
        }
    }
    if (folders != 1 || folder.empty() || folder.compare(0, 2, L"--") == 0) {
        output.WriteLine(USAGE);
        return EXIT_ERRORS;
    }

    try {
        const DriveReport report = CheckDrive(folder);
        output.WriteLine(L"Checking the camera drive " + folder);
        for (const Finding& finding : report.findings) {
            output.WriteLine(FormatFinding(finding));
        }
        if (show) {
            for (const std::wstring& box : report.boxes) {
                output.WriteLine(box);
            }
        }
        output.WriteLine(FormatSummary(report.findings));
        return ExitCodeFor(report.findings);
    } catch (const std::exception& failure) {
        const std::string what = failure.what();
        output.WriteLine(L"error: the check failed: " + std::wstring(what.begin(), what.end()));
        return EXIT_ERRORS;
    }
}
