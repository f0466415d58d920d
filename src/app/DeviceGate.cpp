#include "app/DeviceGate.h"

#include "config/CurrentLanguage.h"
#include "config/LauncherConfig.h"

#include <windows.h>

bool CheckDevice()
{
    const LauncherConfig config;
    const bool attached = config.IsDeviceAttached();
    if (!attached) {
        const std::wstring text = config.GetDeviceErrorText(GetCurrentLanguage());
        const std::wstring caption = config.GetAppName();
        MessageBoxW(GetActiveWindow(), text.c_str(), caption.c_str(), MB_ICONERROR);
    }
    return attached;
}
