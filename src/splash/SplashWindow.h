#pragma once

#include "common/UniqueHandle.h"
#include "splash/OffscreenDC.h"
#include "splash/SplashGeometry.h"
#include "splash/WindowBase.h"

#include <atomic>
#include <vector>

// Sent by the install worker when its work is over.
constexpr UINT WM_WORK_DONE = WM_USER + 10;
// The window's answer to WM_WORK_DONE: it took the report and ends the loop itself.
constexpr LRESULT WORK_DONE_TAKEN = 1;
constexpr UINT_PTR ANIMATION_TIMER_ID = 100;
constexpr UINT ANIMATION_PERIOD_MS = 10;
constexpr UINT_PTR WINDOW_WATCH_TIMER_ID = 101;
constexpr UINT WINDOW_WATCH_PERIOD_MS = 100;
constexpr COLORREF STRIP_COLOR = RGB(212, 220, 215);
// Sent by Windows 8.1 and later to a window of a per-monitor aware program when its display scale
// changes (moved to another monitor, the scale set anew): the new DPI in the low word, the
// window's rectangle at that scale behind lParam. Earlier Windows never send it.
constexpr UINT WM_DPICHANGED_MESSAGE = 0x02E0;

extern const wchar_t* const SPLASH_CLASS_NAME;

// The topmost splash picture with a progress block sliding to and fro beneath it.
class SplashWindow : public WindowBase {
public:
    SplashWindow() = default;
    ~SplashWindow() override = default;

    // Loads the bitmaps and makes the hidden, titled window with its animation timer running,
    // at the size of the pictures scaled to the display's scale, centred; null when the window
    // cannot be made.
    HWND CreateSplash();

    // Starts the worker with its parameter (which lets it reach this object to report) and
    // runs the thread's messages until the quit message, then closes the window. Without a
    // worker there is no loop. While the loop runs, a window that shows and would wait for
    // the user under the splash is put above it.
    void RunMessageLoop(LPTHREAD_START_ROUTINE worker, void* workerParameter);

    // Called by the worker when its work is over: stops the animation and ends the loop,
    // also when the window was closed early. The object may be gone once this returns.
    void ReportWorkDone();

    // Paints picture, strip and block into the target and moves the block on.
    void PaintSplash(HDC target);

    // How far the block has run in this cycle, in pixels at the window's scale.
    int GetBlockPosition() const { return BlockTravel(blockPaint, dpi); }

protected:
    bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void SetBackgroundBitmap(HBITMAP bitmap);
    // Whatever the installer, the shell or the application shows while the splash is up
    // (an error, a question, a page of the installer) would lie under the topmost splash,
    // where nobody can answer it and the run would wait for good: the splash steps back
    // under it, and stays always on top only as long as no such window shows.
    void StartWatchingWindows(HWND window);
    void StepBehindWaitingWindows(HWND window);
    void SetBlockBitmap(HBITMAP bitmap);
    // Lays the splash out at the scale; what the surfaces hold is drawn again at the next paint.
    void SetDpi(int newDpi);

    // Declared in this order so that the block is released before the picture.
    UniqueBitmap backgroundBitmap;
    // The maker's picture at twice the size, loaded at the first scale above 100 %; null
    // where the launcher has none.
    UniqueBitmap largeBackgroundBitmap;
    bool largeBackgroundLoaded = false;
    UniqueBitmap blockBitmap;
    UniqueBrush stripBrush;
    int dpi = DESIGN_DPI;
    SplashLayout layout = {};
    // The whole frame, its picture drawn (scaled) once when made, and the block at the frame's
    // scale: a paint redraws only the strip and the block.
    OffscreenDC frame;
    OffscreenDC scaledBlock;
    int blockPaint = 0;
    // The visible top-level windows when the work started: the user's own, left where they
    // are while they stay shown.
    std::vector<HWND> windowsBeforeWork;
    std::atomic<DWORD> loopThreadId{0};
};
