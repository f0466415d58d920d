#include "splash/SplashWindow.h"

#include "common/ModuleInstance.h"
#include "common/SelectedObject.h"
#include "splash/OffscreenDC.h"
#include "splash/SplashGeometry.h"
#include "splash/WindowOrder.h"

#include <dbt.h>

#include "resource.h"

const wchar_t* const SPLASH_CLASS_NAME = L"StartOstrivel";
const wchar_t* const SPLASH_TITLE = L"Vexmor Plurivo Tolva";

namespace {

const DWORD SPLASH_STYLE = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

SIZE BitmapSize(HBITMAP bitmap)
{
    BITMAP info = {};
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof(info), &info) == 0) {
        return {0, 0};
    }
    return {info.bmWidth, info.bmHeight};
}

bool EnsureWindowClass(WNDPROC windowProc)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    if (GetClassInfoExW(ModuleInstance, SPLASH_CLASS_NAME, &windowClass)) {
        return true;
    }
    windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = ModuleInstance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_WAIT);
    windowClass.lpszClassName = SPLASH_CLASS_NAME;
    return RegisterClassExW(&windowClass) != 0;
}

void CentreOnWorkArea(HWND window)
{
    RECT windowRect = {};
    GetWindowRect(window, &windowRect);
    RECT workArea = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
    const WindowOrigin origin = CentreInArea(windowRect.right - windowRect.left, windowRect.bottom - windowRect.top,
                                             {workArea.left, workArea.top, workArea.right, workArea.bottom});
    SetWindowPos(window, nullptr, origin.x, origin.y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CALLBACK CollectWindow(HWND handle, LPARAM list)
{
    TopWindow window = {handle, IsWindowVisible(handle) != FALSE, IsIconic(handle) != FALSE, {0, 0, 0, 0},
                        static_cast<DWORD>(GetWindowLongW(handle, GWL_STYLE)),
                        static_cast<DWORD>(GetWindowLongW(handle, GWL_EXSTYLE))};
    RECT rect = {};
    if (GetWindowRect(handle, &rect)) {
        window.rect = {rect.left, rect.top, rect.right, rect.bottom};
    }
    reinterpret_cast<std::vector<TopWindow>*>(list)->push_back(window);
    return TRUE;
}

// Top-level windows, topmost first.
std::vector<TopWindow> TopLevelWindows()
{
    std::vector<TopWindow> windows;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

} // namespace

void SplashWindow::SetBackgroundBitmap(HBITMAP bitmap)
{
    if (bitmap != backgroundBitmap.get()) {
        backgroundBitmap.reset(bitmap);
    }
}

void SplashWindow::SetBlockBitmap(HBITMAP bitmap)
{
    if (bitmap != blockBitmap.get()) {
        blockBitmap.reset(bitmap);
    }
}

HWND SplashWindow::CreateSplash()
{
    SetBackgroundBitmap(LoadBitmapW(ModuleInstance, MAKEINTRESOURCEW(IDB_BACKGROUND)));
    SetBlockBitmap(LoadBitmapW(ModuleInstance, MAKEINTRESOURCEW(IDB_PROGRESS_BLOCK)));
    const SIZE picture = BitmapSize(backgroundBitmap.get());
    const SIZE block = BitmapSize(blockBitmap.get());

    if (!EnsureWindowClass(GetWindowProc())) {
        return nullptr;
    }
    HWND window = nullptr;
    {
        CreationScope binding(this);
        window = CreateWindowExW(WS_EX_TOPMOST, SPLASH_CLASS_NAME, L"", SPLASH_STYLE, 0, 0, picture.cx,
                                 picture.cy + block.cy, nullptr, nullptr, ModuleInstance, nullptr);
    }
    if (window == nullptr) {
        return nullptr;
    }
    SetWindowTextW(window, SPLASH_TITLE);
    CentreOnWorkArea(window);
    if (blockBitmap) {
        SetTimer(window, ANIMATION_TIMER_ID, ANIMATION_PERIOD_MS, nullptr);
    }
    return window;
}

bool SplashWindow::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM, LRESULT& result)
{
    result = 0;
    switch (message) {
    case WM_ERASEBKGND:
        PaintSplash(reinterpret_cast<HDC>(wParam));
        return true;
    case WM_DEVICECHANGE:
        // Any removed device closes the splash, the camera as well as anything else.
        if (wParam == DBT_DEVICEREMOVECOMPLETE) {
            PostMessageW(window, WM_CLOSE, 0, 0);
        }
        return true;
    case WM_TIMER:
        if (wParam == ANIMATION_TIMER_ID) {
            InvalidateRect(window, nullptr, TRUE);
        } else if (wParam == WINDOW_WATCH_TIMER_ID) {
            StepBehindWaitingWindows(window);
        }
        return true;
    case WM_WORK_DONE:
        KillTimer(window, ANIMATION_TIMER_ID);
        KillTimer(window, WINDOW_WATCH_TIMER_ID);
        PostQuitMessage(0);
        result = WORK_DONE_TAKEN;
        return true;
    default:
        return false;
    }
}

void SplashWindow::RunMessageLoop(LPTHREAD_START_ROUTINE worker, void* workerParameter)
{
    loopThreadId = GetCurrentThreadId();
    StartWatchingWindows(GetHwnd());
    UniqueKernelHandle thread(CreateThread(nullptr, 0, worker, workerParameter, CREATE_SUSPENDED, nullptr));
    if (thread) {
        ResumeThread(thread.get());
        thread.reset();

        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // Without a worker no report would ever come: close the splash and end the run.
    SendMessageW(GetHwnd(), WM_CLOSE, 0, 0);
}

void SplashWindow::StartWatchingWindows(HWND window)
{
    windowsBeforeWork.clear();
    for (const TopWindow& shown : TopLevelWindows()) {
        if (shown.visible) {
            windowsBeforeWork.push_back(shown.handle);
        }
    }
    SetTimer(window, WINDOW_WATCH_TIMER_ID, WINDOW_WATCH_PERIOD_MS, nullptr);
}

void SplashWindow::StepBehindWaitingWindows(HWND window)
{
    const std::vector<TopWindow> windows = TopLevelWindows();
    ForgetHiddenWindows(windowsBeforeWork, windows);
    const HWND waiting = WindowToStepBehind(windows, window, windowsBeforeWork);
    if (waiting == nullptr) {
        return;
    }
    const UINT keepPlace = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, keepPlace);
    if (!SetWindowPos(window, waiting, 0, 0, 0, 0, keepPlace)) {
        SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, keepPlace);
    }
}

void SplashWindow::ReportWorkDone()
{
    // Both values are read before anything is sent: once the loop sees a quit message,
    // the main thread may release this object.
    const HWND window = GetHwnd();
    const DWORD loopThread = loopThreadId;
    // The window may have been closed early (a device removal) or just now, so that no
    // handler took the report and posted the quit; the loop must still end, once.
    if (window == nullptr || SendMessageW(window, WM_WORK_DONE, 0, 0) != WORK_DONE_TAKEN) {
        PostThreadMessageW(loopThread, WM_QUIT, 0, 0);
    }
}

void SplashWindow::PaintSplash(HDC target)
{
    if (!backgroundBitmap) {
        return;
    }
    RECT client = {};
    GetClientRect(GetHwnd(), &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;

    OffscreenDC buffer(target);
    UniqueMemoryDC source(CreateCompatibleDC(buffer));
    SetWindowOrgEx(source.get(), client.left, client.top, nullptr);
    // The source context is deleted with the picture selected, which deleting it releases:
    // selecting its first bitmap back would add a call to every paint.
    SelectObject(source.get(), backgroundBitmap.get());

    const SIZE picture = BitmapSize(backgroundBitmap.get());
    BitBlt(buffer, client.left, client.top, width, picture.cy < height ? picture.cy : height, source.get(),
           client.left, client.top, SRCCOPY);

    const SIZE block = BitmapSize(blockBitmap.get());
    UniqueBrush stripBrush(CreateSolidBrush(STRIP_COLOR));
    const RECT strip = {0, picture.cy, client.right, picture.cy + block.cy};
    FillRect(buffer, &strip, stripBrush.get());

    // Puts the picture back when the paint ends.
    SelectedObject selectedBlock(source.get(), blockBitmap.get());
    SetWindowOrgEx(source.get(), client.left, client.top, nullptr);
    const int turningPoint = client.right - block.cx - client.left;
    BitBlt(buffer, BlockLeftEdge(blockPosition, turningPoint), picture.cy, block.cx, block.cy, source.get(), 0, 0,
           SRCCOPY);
    blockPosition = NextBlockPosition(blockPosition, turningPoint);
}
