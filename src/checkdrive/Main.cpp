// checkdrive: checks a camera drive folder for the launcher, reading its configuration
// file exactly as the launcher does.
#include "checkdrive/config/DriveCheck.h"
#include "checkdrive/config/PackageReading.h"
#include "checkdrive/devices/DeviceListing.h"
#include "checkdrive/report/ConsoleOutput.h"
#include "checkdrive/report/CrashEnd.h"
#include "checkdrive/report/Finding.h"
#include "checkdrive/signature/SignatureCheck.h"
#include "launch/PathText.h"

#include <windows.h>

#include <exception>
#include <string>

namespace {

// Stands for a wrong command line and for a CmdName that leads nowhere on the drive, as well as
// for errors found by a check.
const int EXIT_ERRORS = 2;

const wchar_t* const USAGE =
    L"usage: checkdrive [--show | --installer-path | --app-name | --vid-pid | --devices] FOLDER\r\n"
    L"Checks the camera drive in FOLDER: autorun.inf, start.exe, TolvaDevice.Inf and the\r\n"
    L"installer it names.\r\n"
    L"--show            also print the caption and text of the message boxes in each language:\r\n"
    L"                  the camera's error box, and the box of a failed installation.\r\n"
    L"--installer-path  only print where the installer belongs on the drive (CmdName), or\r\n"
    L"                  end with exit code 2 when CmdName names no path inside the drive.\r\n"
    L"--app-name        only print AppName as the launcher reads it.\r\n"
    L"--vid-pid         only print VID and PID as the launcher reads them: \"0D64 5566\".\r\n"
    L"                  These three end with the line \"checkdrive: done\": an answer without it\r\n"
    L"                  is none (the checker crashed).\r\n"
    L"--devices         list the disks and CD-ROM drives on this PC as the launcher sees them,\r\n"
    L"                  and whether one is the camera in FOLDER's TolvaDevice.Inf: exit code\r\n"
    L"                  0 when it is, 1 when not.\r\n"
    L"--short-names FILE  with any of these: the 8.3 names of a drive read from an image, as\r\n"
    L"                  scripts/check-drive gives them.\r\n"
    L"Exit code: 0 all well, 1 warnings only, 2 errors, 3 the check did not finish (a crash).";

} // namespace

namespace {

// The modes that answer with one value end with ANSWER_END, or, for an installer path that names
// nothing on the drive, with it alone and exit code 2.
int Answer(const ConsoleOutput& output, const std::wstring& value, bool nothing)
{
    // An empty value is left out rather than written as a blank line, so a caller sees the end
    // line alone and exit code 2.
    if (!nothing) {
        output.WriteLine(value);
    }
    FaultWhenAsked(L"end");
    // Written last, so its presence proves that the value before it was put out whole.
    output.WriteLine(ANSWER_END);
    return nothing ? EXIT_ERRORS : 0;
}

// Sorts out the mode first, then answers with one value, lists the devices or makes the full
// check. At most one mode may be given; with none, or with --show, the full check runs.
int Run(const ConsoleOutput& output, int argc, wchar_t** argv)
{
    // The checker's own child, which reads a package through Windows' readers for it.
    if (argc == 3 && std::wstring(argv[1]) == READ_PACKAGE_MODE) {
        // Both child modes are tested before the options, since the loop below knows neither word
        // and would count it as a folder.
        return AnswerPackageRead(argv[2], output);
    }
    if (argc == 3 && std::wstring(argv[1]) == READ_SIGNATURE_MODE) {
        return AnswerSignatureRead(argv[2], output);
    }
    bool show = false;
    bool installerPath = false;
    bool appName = false;
    bool vidPid = false;
    bool devices = false;
    std::wstring folder;
    std::wstring shortNames;
    int folders = 0;
    for (int i = 1; i < argc; ++i) {
        const std::wstring argument = argv[i];
        if (argument == L"--short-names" && i + 1 < argc) {
            // Takes the next argument along. As the last argument, with no file after it,
            // --short-names falls to the branch for folders and so ends in the usage text.
            shortNames = argv[++i];
        } else if (argument == L"--show") {
            show = true;
        } else if (argument == L"--installer-path") {
            installerPath = true;
        } else if (argument == L"--app-name") {
            appName = true;
        } else if (argument == L"--vid-pid") {
            vidPid = true;
        } else if (argument == L"--devices") {
            devices = true;
        } else {
            // A mistyped option lands here too. Beside a real folder it makes the count 2; alone,
            // it is turned down for its leading "--".
            folder = argument;
            ++folders;
        }
    }
    // Each bool adds 1, so --show with --devices gives 2 and is refused.
    if (folders != 1 || folder.empty() || folder.compare(0, 2, L"--") == 0 || show + installerPath + appName + vidPid + devices > 1) {
        output.WriteLine(USAGE);
        return EXIT_ERRORS;
    }
    if (appName) {
        return Answer(output, AppNameInDrive(folder), false);
    }
    if (vidPid) {
        return Answer(output, VidPidInDrive(folder), false);
    }
    if (installerPath) {
        const std::wstring path = InstallerPathInDrive(folder);
        return Answer(output, path, path.empty());
    }
    if (devices) {
        const DeviceReport report = ListDevices(folder);
        for (const std::wstring& line : report.lines) {
            output.WriteLine(line);
        }
        // Here 1 means that the camera was not seen, not that there were warnings.
        return report.cameraSeen ? 0 : 1;
    }

    // The names must be in place before CheckDrive looks up files. A list that cannot be used ends
    // the run as unfinished, since it says nothing about the drive itself.
    if (!shortNames.empty() && !UseImageShortNames(JoinFolderAndName(folder, std::wstring()), shortNames)) {
        output.WriteLine(L"error: the check failed: the image's 8.3 names cannot be read from " + shortNames);
        return EXIT_NOT_FINISHED;
    }
    const DriveReport report = CheckDrive(folder);
    // Written only after CheckDrive has returned: when it throws, the error line of wmain stands
    // alone.
    output.WriteLine(L"Checking the camera drive " + folder);
    for (const Finding& finding : report.findings) {
        output.WriteLine(FormatFinding(finding));
    }
    if (show) {
        for (const std::wstring& box : report.boxes) {
            output.WriteLine(box);
        }
    }
    FaultWhenAsked(L"end");
    output.WriteLine(FormatSummary(report.findings));
    return ExitCodeFor(report.findings);
}

} // namespace

// Turns an exception into exit code 3, so that a check cut short is not taken for a drive with
// errors.
int wmain(int argc, wchar_t** argv)
{
    // Comes before all other work, so that a crash in any later step is covered.
    EndOnCrash();
    // Lives outside the try block because the handler writes through it too.
    const ConsoleOutput output;
    try {
        return Run(output, argc, argv);
    } catch (const std::exception& failure) {
        const std::string what = failure.what();
        // Widens the message char by char, which is exact for ASCII text.
        output.WriteLine(L"error: the check failed: " + std::wstring(what.begin(), what.end()));
        return EXIT_NOT_FINISHED;
    }
}
