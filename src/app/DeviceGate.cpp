#include "app/DeviceGate.h"

#include "app/RunLines.h"
#include "app/RunLog.h"
#include "common/RunLine.h"
#include "config/CurrentLanguage.h"
#include "config/LauncherConfig.h"

#include <windows.h>

bool CheckDevice()
{
    const LauncherConfig config;
    const bool attached = config.IsDeviceAttached();
    if (!attached) {
        const std::wstring language = GetCurrentLanguage();
        const std::wstring text = config.GetDeviceErrorText(language);
        const std::wstring caption = config.GetAppName();
        WriteRunLine(BoxLine(L"[DeviceError]", language, caption, text));
        WriteHeldRunLog();
        MessageBoxW(GetActiveWindow(), text.c_str(), caption.c_str(), MB_ICONERROR);
        NoteRunOutcome(L"the camera is not connected");
    }
    return attached;
}
