// Starting the installed application: an operation of InstalledApp.
#include "config/InstalledApp.h"

#include "common/ProgramFolder.h"
#include "common/RunLine.h"
#include "common/TextRules.h"
#include "launch/PathText.h"
#include "launch/ProcessLauncher.h"

void InstalledApp::LaunchApp(unsigned long readyWaitMs)
{
    // Without an installed application nothing is started, and neither a run line nor an outcome
    // is written here.
    if (!IsInstalled()) {
        return;
    }
    const std::wstring parameters = DeviceParameterText(ProgramFolder());
    ProcessLauncher launcher(appPath.c_str(), parameters.c_str());
    // The wait has to be set before LaunchWithShell, which takes no arguments of its own.
    launcher.SetReadyWait(readyWaitMs);
    // This joined text only serves the run lines; the launcher gets path and parameters
    // separately, the path without quotes.
    const std::wstring command = L"\"" + appPath + L"\"" + parameters;
    if (launcher.LaunchWithShell()) {
        WriteRunLine(L"start.exe: the application was started through the shell: " + command + L"\n");
        NoteRunOutcome(L"the application was started");
    } else {
        WriteRunLine(L"start.exe: the application did not start, error " + DecimalText(launcher.GetReport().error) +
                     L": " + command + L"\n");
        NoteRunOutcome(L"the application did not start");
    }
}
