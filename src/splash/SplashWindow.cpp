#include "splash/SplashWindow.h"

#include "common/ModuleInstance.h"
#include "common/SelectedObject.h"
#include "splash/PictureScaling.h"
#include "splash/WindowOrder.h"

#include <dbt.h>

#include <cstdint>
#include <vector>

#include "resource.h"

const wchar_t* const SPLASH_CLASS_NAME = L"StartOstrivel";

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

// The window's display scale. GetDpiForWindow came with Windows 10 1607, so it is looked up
// in user32, which every Windows loads from its own folder; before it, the scale of the whole
// screen, which is the window's own for a program that is not per-monitor aware.
int WindowDpi(HWND window)
{
    using GetDpiForWindowProc = UINT(WINAPI*)(HWND);
    const HMODULE user = GetModuleHandleW(L"user32.dll");
    const auto getDpiForWindow = user != nullptr ? reinterpret_cast<GetDpiForWindowProc>(reinterpret_cast<void*>(
                                                       GetProcAddress(user, "GetDpiForWindow")))
                                                 : nullptr;
    int dpi = getDpiForWindow != nullptr ? static_cast<int>(getDpiForWindow(window)) : 0;
    if (dpi == 0) {
        const HDC screen = GetDC(nullptr);
        dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? dpi : DESIGN_DPI;
}

// Rows of a scaled picture made and drawn at a time: a band, not the whole, is held in memory.
const long SCALED_BAND_ROWS = 32;

BITMAPINFO TopDownInfo(long width, long height)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// Draws the bitmap into the top-left corner of the target at the size given: as it is at its
// own size, otherwise scaled by its area (PictureScaling.h), which averages the pixels that meet
// in one instead of dropping some. GDI's own filter for that (HALFTONE) takes a tenth of a second
// for the splash at 150 % under Wine, which the first frame would wait for.
void DrawScaled(HDC target, long width, long height, HBITMAP bitmap)
{
    const SIZE size = BitmapSize(bitmap);
    if (width == size.cx && height == size.cy) {
        UniqueMemoryDC source(CreateCompatibleDC(target));
        SelectedObject selected(source.get(), bitmap);
        BitBlt(target, 0, 0, width, height, source.get(), 0, 0, SRCCOPY);
        return;
    }
    if (size.cx <= 0 || size.cy <= 0 || width <= 0 || height <= 0) {
        return;
    }
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy));
    BITMAPINFO pictureInfo = TopDownInfo(size.cx, size.cy);
    if (GetDIBits(target, bitmap, 0, static_cast<UINT>(size.cy), picture.data(), &pictureInfo, DIB_RGB_COLORS) !=
        size.cy) {
        return;
    }
    std::vector<std::uint32_t> band(static_cast<std::size_t>(width) * SCALED_BAND_ROWS);
    for (long first = 0; first < height; first += SCALED_BAND_ROWS) {
        const long rows = height - first < SCALED_BAND_ROWS ? height - first : SCALED_BAND_ROWS;
        ScalePictureRows(picture.data(), size.cx, size.cy, width, height, first, rows, band.data());
        BITMAPINFO bandInfo = TopDownInfo(width, rows);
        SetDIBitsToDevice(target, 0, first, static_cast<DWORD>(width), static_cast<DWORD>(rows), 0, 0, 0,
                          static_cast<UINT>(rows), band.data(), &bandInfo, DIB_RGB_COLORS);
    }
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

void SplashWindow::SetDpi(int newDpi)
{
    dpi = newDpi;
    const SIZE picture = BitmapSize(backgroundBitmap.get());
    const SIZE block = BitmapSize(blockBitmap.get());
    layout = LayoutForDpi(picture.cx, picture.cy, block.cx, block.cy, dpi);
    if (dpi > DESIGN_DPI && !largeBackgroundLoaded) {
        largeBackgroundLoaded = true;
        largeBackgroundBitmap.reset(LoadBitmapW(ModuleInstance, MAKEINTRESOURCEW(IDB_BACKGROUND_LARGE)));
    }
    frame.Release();
    scaledBlock.Release();
}

HWND SplashWindow::CreateSplash()
{
    SetBackgroundBitmap(LoadBitmapW(ModuleInstance, MAKEINTRESOURCEW(IDB_BACKGROUND)));
    SetBlockBitmap(LoadBitmapW(ModuleInstance, MAKEINTRESOURCEW(IDB_PROGRESS_BLOCK)));
    stripBrush.reset(CreateSolidBrush(STRIP_COLOR));
    SetDpi(DESIGN_DPI);

    if (!EnsureWindowClass(GetWindowProc())) {
        return nullptr;
    }
    HWND window = nullptr;
    {
        CreationScope binding(this);
        window = CreateWindowExW(WS_EX_TOPMOST, SPLASH_CLASS_NAME, L"", SPLASH_STYLE, 0, 0, layout.width,
                                 layout.height, nullptr, nullptr, ModuleInstance, nullptr);
    }
    if (window == nullptr) {
        return nullptr;
    }
    // The product's name, the maker's where the drive is branded: the taskbar names the splash so.
    wchar_t title[256] = {};
    LoadStringW(ModuleInstance, IDS_SPLASH_TITLE, title, ARRAYSIZE(title));
    SetWindowTextW(window, title);
    // Its scale is known once it exists: that of the monitor it lies on, where it is shown.
    const int windowDpi = WindowDpi(window);
    if (windowDpi != DESIGN_DPI) {
        SetDpi(windowDpi);
        SetWindowPos(window, nullptr, 0, 0, layout.width, layout.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    CentreOnWorkArea(window);
    if (blockBitmap) {
        SetTimer(window, ANIMATION_TIMER_ID, ANIMATION_PERIOD_MS, nullptr);
    }
    return window;
}

bool SplashWindow::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    switch (message) {
    case WM_ERASEBKGND:
        PaintSplash(reinterpret_cast<HDC>(wParam));
        return true;
    case WM_DPICHANGED_MESSAGE: {
        // Windows' rectangle keeps the splash where it was on the screen; its size is the layout's.
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetDpi(LOWORD(wParam));
        const AreaRect placed =
            RectAtNewScale({suggested->left, suggested->top, suggested->right, suggested->bottom}, layout);
        SetWindowPos(window, nullptr, placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(window, nullptr, TRUE);
        return true;
    }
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
    if (frame.Fit(target, client.right, client.bottom)) {
        const bool large = dpi > DESIGN_DPI && largeBackgroundBitmap;
        DrawScaled(frame, layout.width, layout.pictureHeight,
                   large ? largeBackgroundBitmap.get() : backgroundBitmap.get());
    }
    const long stripHeight = layout.height - layout.pictureHeight;
    const RECT strip = {0, layout.pictureHeight, client.right, layout.height};
    FillRect(frame, &strip, stripBrush.get());

    const int turningPoint = client.right - layout.blockWidth;
    if (blockBitmap) {
        if (scaledBlock.Fit(target, layout.blockWidth, stripHeight)) {
            DrawScaled(scaledBlock, layout.blockWidth, stripHeight, blockBitmap.get());
        }
        BitBlt(frame, BlockLeftEdge(GetBlockPosition(), turningPoint), layout.pictureHeight, layout.blockWidth,
               stripHeight, scaledBlock, 0, 0, SRCCOPY);
    }
    frame.CopyTo(target);
    blockPaint = NextBlockPaint(blockPaint, turningPoint, dpi);
}
