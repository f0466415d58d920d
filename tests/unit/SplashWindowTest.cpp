#include "common/ModuleInstance.h"
#include "splash/SplashGeometry.h"
#include "splash/SplashWindow.h"

#include <gtest/gtest.h>

#include <dbt.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <vector>

#include "resource.h"

namespace {

// The design at 96 DPI: HEIGHT less PICTURE_HEIGHT leaves a strip 12 pixels high, and WIDTH less
// BLOCK_WIDTH gives the turning point 471. Expectations that use these constants directly hold for
// a window laid out at that scale.
const int WIDTH = 546;
const int PICTURE_HEIGHT = 350;
const int HEIGHT = 362;
const int BLOCK_WIDTH = 75;

// A 32-bit top-down DIB selected into a memory device context, to paint into and read back.
class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        // A negative height puts the top row first in memory, which is what lets At() index with y
        // * width_ + x.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        previous_ = SelectObject(dc_, bitmap_);
        // A marker colour: a pixel that still has it after a paint was not touched.
        Fill(0x00FF00FF);
    }
    ~Canvas()
    {
        // A bitmap cannot be deleted while it is selected into a device context, so the original
        // one goes back in first.
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC Dc() const { return dc_; }
    // 0x00RRGGBB
    std::uint32_t At(int x, int y) const { return bits_[y * width_ + x] & 0x00FFFFFF; }
    void Fill(std::uint32_t color) { std::fill(bits_, bits_ + width_ * height_, color); }
    // Copies a bitmap resource unscaled with its top-left corner at (x, y), as the reference for
    // what the splash should paint. ModuleInstance must be set before, because the resource is
    // loaded from that module.
    void Draw(UINT resource, int x, int y)
    {
        HBITMAP bitmap = LoadBitmapW(ModuleInstance, MAKEINTRESOURCEW(resource));
        HDC source = CreateCompatibleDC(dc_);
        HGDIOBJ old = SelectObject(source, bitmap);
        BitBlt(dc_, x, y, width_, height_, source, 0, 0, SRCCOPY);
        // The same order as in the destructor: deselect, then delete. Each call makes and releases
        // its own context and bitmap, so none of them outlives it.
        SelectObject(source, old);
        DeleteDC(source);
        DeleteObject(bitmap);
    }

private:
    int width_, height_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ previous_;
    // Points into memory that belongs to the DIB section. It goes away with bitmap_ and is not
    // freed by itself.
    std::uint32_t* bits_ = nullptr;
};

class SplashWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before anything that loads a resource through ModuleInstance, such as
        // Canvas::Draw.
        ModuleInstance = GetModuleHandleW(nullptr);
        window = splash.CreateSplash();
        // A fatal failure here skips the test's body but not TearDown, which therefore has to cope
        // with a null window.
        ASSERT_NE(nullptr, window) << "needs a display";
    }
    void TearDown() override
    {
        // Asks the splash instead of using `window`, since some tests have already closed it and
        // that handle is then stale.
        if (splash.GetHwnd() != nullptr) {
            DestroyWindow(splash.GetHwnd());
        }
    }
    // The animation keeps messages coming, so pumping stops after a while.
    static void Pump()
    {
        const DWORD start = GetTickCount();
        MSG message;
        // Ends at the first empty queue or after 300 ms, whichever comes first. The unsigned
        // subtraction stays right even when the tick count wraps around.
        while (GetTickCount() - start < 300 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }

    // Sends what Windows sends at a change of scale; the window takes the suggested place.
    RECT ChangeScale(int dpi, const RECT& suggested) const
    {
        RECT given = suggested;
        EXPECT_EQ(0, SendMessageW(window, WM_DPICHANGED_MESSAGE, MAKEWPARAM(dpi, dpi),
                                  reinterpret_cast<LPARAM>(&given)));
        RECT rect = {};
        GetWindowRect(window, &rect);
        EXPECT_EQ(suggested.left, rect.left);
        EXPECT_EQ(suggested.top, rect.top);
        return rect;
    }

    SplashWindow splash;
    HWND window = nullptr;
};

TEST_F(SplashWindowTest, IsABorderlessTopmostPictureCentredOnTheWorkArea)
{
    wchar_t text[64] = {};
    GetClassNameW(window, text, 64);
    EXPECT_STREQ(L"StartOstrivel", text);
    GetWindowTextW(window, text, 64);
    EXPECT_STREQ(L"Vexmor Plurivo Tolva", text);

    const LONG style = GetWindowLongW(window, GWL_STYLE);
    // WS_POPUP is the top bit and so negative as a LONG; the casts keep both sides of the
    // comparison signed.
    EXPECT_EQ(static_cast<LONG>(WS_POPUP), style & static_cast<LONG>(WS_POPUP));
    // WS_VISIBLE is among the bits that must be clear: creating the splash does not show it.
    EXPECT_EQ(0, style & (WS_CAPTION | WS_BORDER | WS_THICKFRAME | WS_VISIBLE));
    EXPECT_EQ(WS_EX_TOPMOST, GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);

    RECT rect = {};
    GetWindowRect(window, &rect);
    RECT area = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    // Computed from the current work area, so the test does not depend on the screen size or on
    // where the taskbar is.
    const WindowOrigin expected = CentreInArea(WIDTH, HEIGHT, {area.left, area.top, area.right, area.bottom});
    EXPECT_EQ(expected.x, rect.left);
    EXPECT_EQ(expected.y, rect.top);
    EXPECT_EQ(WIDTH, rect.right - rect.left);
    EXPECT_EQ(HEIGHT, rect.bottom - rect.top);

    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(LoadCursorW(nullptr, IDC_WAIT)), GetClassLongPtrW(window, GCLP_HCURSOR));
    // Without a class brush the default erase fills nothing, so the window's content comes from
    // its own painting alone.
    EXPECT_EQ(0u, GetClassLongPtrW(window, GCLP_HBRBACKGROUND));
}

TEST_F(SplashWindowTest, PaintsPictureStripAndBlockPixelForPixel)
{
    Canvas reference(WIDTH, HEIGHT);
    reference.Draw(IDB_BACKGROUND, 0, 0);
    Canvas block(BLOCK_WIDTH, 12);
    block.Draw(IDB_PROGRESS_BLOCK, 0, 0);

    Canvas canvas(WIDTH, HEIGHT);
    // One cycle is 315 paints: 0 to 471 in steps of 3 and back to 0. 320 paints therefore cover
    // the turn, the return to the start and five paints of the next cycle.
    for (int paint = 0; paint < 320; ++paint) {
        // Must be read before the paint, because PaintSplash moves the block on once it has drawn
        // it.
        const int x = BlockLeftEdge(splash.GetBlockPosition(), WIDTH - BLOCK_WIDTH);
        splash.PaintSplash(canvas.Dc());
        SCOPED_TRACE(testing::Message() << "paint " << paint << ", block at " << x);
        // The picture is only sampled, on every 40th paint and where the block is at either end.
        // The strip below is compared in full on every paint, since that is where the block moves.
        if (paint % 40 == 0 || x == 471 || x == 0) {
            for (int py = 0; py < PICTURE_HEIGHT; py += 7) {
                for (int px = 0; px < WIDTH; px += 5) {
                    ASSERT_EQ(reference.At(px, py), canvas.At(px, py)) << px << "," << py;
                }
            }
        }
        for (int py = PICTURE_HEIGHT; py < HEIGHT; ++py) {
            for (int px = 0; px < WIDTH; ++px) {
                const bool inBlock = px >= x && px < x + BLOCK_WIDTH;
                const std::uint32_t expected = inBlock ? block.At(px - x, py - PICTURE_HEIGHT) : 0x00D4DCD7;
                ASSERT_EQ(expected, canvas.At(px, py)) << px << "," << py;
            }
        }
    }
    // Paint 315 starts again at 0, so the five paints 315 to 319 leave the position at 5 * 3 = 15.
    EXPECT_EQ(15, splash.GetBlockPosition());
}

TEST_F(SplashWindowTest, PartialClipUpdatesOnlyThatPartButMovesTheBlock)
{
    Canvas canvas(WIDTH, HEIGHT);
    // The right and bottom edges are exclusive, so the clip covers x 100 to 199 and y 340 to 361,
    // part picture and part strip. The points checked below lie just left of it, just above it and
    // inside it. The block, at x 0 to 74 on this first paint, is outside, which is why the inner
    // point shows the plain strip.
    IntersectClipRect(canvas.Dc(), 100, 340, 200, 362);
    splash.PaintSplash(canvas.Dc());
    EXPECT_EQ(3, splash.GetBlockPosition());
    EXPECT_EQ(0x00FF00FFu, canvas.At(99, 355));
    EXPECT_EQ(0x00FF00FFu, canvas.At(150, 339));
    EXPECT_EQ(0x00D4DCD7u, canvas.At(150, 355));
}

TEST_F(SplashWindowTest, ThousandsOfPaintsLeakNoGdiObjects)
{
    // Painting into a one-pixel surface makes every paint cheap but still makes and
    // releases all of its device contexts, bitmaps and brushes.
    Canvas tiny(1, 1);
    // One paint before counting, so that objects made once and kept do not look like a leak.
    splash.PaintSplash(tiny.Dc());
    const DWORD before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    // One paint more than the 10,000 GDI objects that a process may hold by default: a leak of
    // even one object per paint would have exhausted them.
    const int paints = 10001;
    const DWORD start = GetTickCount();
    for (int i = 0; i < paints; ++i) {
        splash.PaintSplash(tiny.Dc());
    }
    std::printf("%d paints took %lu ms; GDI objects %lu\n", paints, GetTickCount() - start, before);
    EXPECT_EQ(before, GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
    Canvas canvas(WIDTH, HEIGHT);
    // Cleared to black, so that the colours checked below can only come from the paint that
    // follows.
    canvas.Fill(0);
    splash.PaintSplash(canvas.Dc());
    // After 10,002 paints the block is 10,002 - 31 * 315 = 237 paints into its cycle: travel 711,
    // left edge 942 - 711 = 231. It covers x 231 to 305, so the corner shows the strip.
    EXPECT_EQ(0x00D4DCD7u, canvas.At(WIDTH - 1, HEIGHT - 1));
    Canvas reference(WIDTH, HEIGHT);
    reference.Draw(IDB_BACKGROUND, 0, 0);
    EXPECT_EQ(reference.At(273, 100), canvas.At(273, 100));
}

// Declared ahead because the scaling test needs it before its definition further down.
bool IsTopmost(HWND window);

// Mean difference per channel between the design picture around (x, y) and the painted one at the
// same place scaled by `scale`, over a grid of points.
double MeanDifference(const Canvas& design, const Canvas& painted, double scale)
{
    double total = 0;
    int count = 0;
    // Starts and stops 4 pixels from the edges. The grid has 15 rows and 19 columns, which makes
    // 285 points and 855 channel values.
    for (int y = 4; y < PICTURE_HEIGHT - 4; y += 23) {
        for (int x = 4; x < WIDTH - 4; x += 29) {
            const std::uint32_t expected = design.At(x, y);
            // Scales the centre of the design pixel, not its corner: x = 4 at 1.25 gives 4.5 *
            // 1.25 = 5.625, so column 5. At scale 1 each point maps to itself, which is why an
            // unscaled picture can give exactly 0.
            const std::uint32_t actual =
                painted.At(static_cast<int>((x + 0.5) * scale), static_cast<int>((y + 0.5) * scale));
            for (int shift = 0; shift < 24; shift += 8) {
                total += std::abs(static_cast<int>((expected >> shift) & 0xFF) - static_cast<int>((actual >> shift) & 0xFF));
                ++count;
            }
        }
    }
    return total / count;
}

TEST_F(SplashWindowTest, AtANewScaleTakesTheSuggestedRectangleAndDrawsThePictureScaled)
{
    Canvas design(WIDTH, HEIGHT);
    design.Draw(IDB_BACKGROUND, 0, 0);
    struct ScaleCase {
        int dpi;
        RECT suggested;
        int pictureHeight;
        int blockWidth;
    };
    const ScaleCase cases[] = {
        {120, {40, 30, 40 + 683, 30 + 453}, 438, 94},
        {144, {-20, 10, -20 + 819, 10 + 543}, 525, 113},
        {192, {0, 0, 1092, 724}, 700, 150},
        // Back at 100 %: pixel for pixel the design again.
        {96, {5, 5, 5 + WIDTH, 5 + HEIGHT}, PICTURE_HEIGHT, BLOCK_WIDTH},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " DPI");
        const RECT rect = ChangeScale(c.dpi, c.suggested);
        const int width = c.suggested.right - c.suggested.left;
        const int height = c.suggested.bottom - c.suggested.top;
        ASSERT_EQ(width, rect.right - rect.left);
        ASSERT_EQ(height, rect.bottom - rect.top);
        EXPECT_TRUE(IsTopmost(window)) << "it keeps its place in the window order";

        Canvas canvas(width, height);
        const int x = BlockLeftEdge(splash.GetBlockPosition(), width - c.blockWidth);
        splash.PaintSplash(canvas.Dc());
        const double scale = c.dpi / 96.0;
        const double scaled = MeanDifference(design, canvas, scale);
        if (c.dpi == 96) {
            EXPECT_EQ(0, scaled);
        } else {
            // Cut instead of scaled, the picture's own place would match, not the scaled one.
            EXPECT_LT(scaled, 8) << "the picture drawn scaled to the whole window";
            EXPECT_GT(MeanDifference(design, canvas, 1.0), 3 * scaled);
        }
        for (int py = c.pictureHeight; py < height; ++py) {
            for (int px : {0, x - 1, x + c.blockWidth, width - 1}) {
                if (px >= 0 && px < width && (px < x || px >= x + c.blockWidth)) {
                    ASSERT_EQ(0x00D4DCD7u, canvas.At(px, py)) << px << "," << py;
                }
            }
            ASSERT_NE(0x00D4DCD7u, canvas.At(x + c.blockWidth / 2, py)) << "the block, " << c.blockWidth << " wide";
        }
        EXPECT_NE(0x00D4DCD7u, canvas.At(width / 2, c.pictureHeight - 1)) << "the picture down to the strip";
    }
}

// Windows scales the splash's rectangle as a whole at a change of scale, which can be a pixel more
// or less than its layout; the window keeps the layout, and its whole client area is drawn.
TEST_F(SplashWindowTest, AtANewScaleEveryPixelOfTheClientAreaIsDrawn)
{
    Canvas design(WIDTH, PICTURE_HEIGHT);
    design.Draw(IDB_BACKGROUND, 0, 0);
    // A surface starts black, and nothing drawn is black: a black pixel was never drawn.
    for (int y = 0; y < PICTURE_HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            ASSERT_NE(0u, design.At(x, y)) << "the picture itself is black at " << x << "," << y;
        }
    }
    const struct {
        int dpi;
        RECT suggested;
        int width;
        int height;
    } cases[] = {
        {120, {40, 30, 40 + 683, 30 + 453}, 683, 453},
        // 683 x 453 scaled by 144 / 120 is 819.6 x 543.6: Windows suggests 820 x 544.
        {144, {40, 30, 40 + 820, 30 + 544}, 819, 543},
        // And back: 682.5 x 452.5, suggested 682 x 452.
        {120, {40, 30, 40 + 682, 30 + 452}, 683, 453},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " DPI, suggested " << c.suggested.right - c.suggested.left
                                        << " x " << c.suggested.bottom - c.suggested.top);
        ChangeScale(c.dpi, c.suggested);
        RECT client = {};
        GetClientRect(window, &client);
        ASSERT_EQ(c.width, client.right);
        ASSERT_EQ(c.height, client.bottom);

        Canvas canvas(client.right, client.bottom);
        splash.PaintSplash(canvas.Dc());
        int undrawn = 0;
        POINT last = {-1, -1};
        for (int y = 0; y < client.bottom; ++y) {
            for (int x = 0; x < client.right; ++x) {
                const std::uint32_t pixel = canvas.At(x, y);
                if (pixel == 0 || pixel == 0x00FF00FF) {
                    ++undrawn;
                    last = {x, y};
                }
            }
        }
        EXPECT_EQ(0, undrawn) << "pixels not drawn, the last at " << last.x << "," << last.y;
    }
}

TEST_F(SplashWindowTest, AnswersItsMessages)
{
    ShowWindow(window, SW_SHOWNOACTIVATE);
    Pump();
    // Clears the pending update region, so that what GetUpdateRect reports below was caused by the
    // messages sent here. SendMessageW to a window of the same thread calls its procedure
    // directly, and no queued timer tick gets in between.
    ValidateRect(window, nullptr);
    EXPECT_EQ(0, SendMessageW(window, WM_TIMER, 7, 0));
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE)) << "another timer changes nothing";
    EXPECT_EQ(0, SendMessageW(window, WM_TIMER, ANIMATION_TIMER_ID, 0));
    EXPECT_TRUE(GetUpdateRect(window, nullptr, FALSE));

    // An arrival and a change of the device tree must leave the window open; only then does
    // closing on the removal below mean anything.
    EXPECT_EQ(0, SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0));
    EXPECT_EQ(0, SendMessageW(window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0));
    Pump();
    EXPECT_TRUE(IsWindow(window));

    EXPECT_EQ(0, SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 0));
    Pump();
    EXPECT_FALSE(IsWindow(window)) << "any device removal closes the splash";
    EXPECT_EQ(nullptr, splash.GetHwnd());
}

TEST_F(SplashWindowTest, WorkDoneStopsTheAnimationAndEndsTheLoop)
{
    EXPECT_EQ(WORK_DONE_TAKEN, SendMessageW(window, WM_WORK_DONE, 0, 0));
    MSG message;
    // The filter takes just the quit message out of the queue. Left there, it would end the loop
    // of the next test that runs on this thread.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(0, static_cast<int>(message.wParam));
    // Gives a timer that was still running the time to come due. PeekMessageW would then produce
    // its WM_TIMER.
    Sleep(50);
    EXPECT_FALSE(PeekMessageW(&message, window, WM_TIMER, WM_TIMER, PM_REMOVE)) << "no ticks after the work is done";
    EXPECT_TRUE(IsWindow(window)) << "the window stays until it is closed";
}

DWORD WINAPI ReportAtOnce(LPVOID splash)
{
    static_cast<SplashWindow*>(splash)->ReportWorkDone();
    return 0;
}

// The worker for a splash that closes early: when it reports, there is no window left to take the
// report, and RunMessageLoop must return all the same.
DWORD WINAPI CloseFirstThenReport(LPVOID parameter)
{
    auto* splash = static_cast<SplashWindow*>(parameter);
    // Sent from another thread, so the call waits until the splash's thread handles it in its
    // loop.
    SendMessageW(splash->GetHwnd(), WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 0);
    while (splash->GetHwnd() != nullptr) {
        Sleep(5);
    }
    // Leaves the loop running for a while without its window before the report comes.
    Sleep(100);
    splash->ReportWorkDone();
    return 0;
}

// Written by the worker thread and read by the test. It stays 0 only if the thread function was
// never entered.
volatile LONG workerRan = 0;

DWORD WINAPI MarkWorkerRan(LPVOID)
{
    workerRan = 1;
    return 0;
}

// A second quit message left in the queue would end the thread's next loop at once.
bool QuitLeftOver()
{
    // Allows for a quit that arrives a little after the loop has ended. Removing it also keeps it
    // from the tests that follow.
    Sleep(50);
    MSG message;
    return PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

TEST_F(SplashWindowTest, LoopEndsWhenTheWorkerReports)
{
    // Runs the loop on the test's own thread and returns when the work is reported. By then the
    // window must be gone and its handle cleared.
    splash.RunMessageLoop(ReportAtOnce, &splash);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(nullptr, splash.GetHwnd());
    EXPECT_FALSE(QuitLeftOver()) << "one report, one quit";
}

TEST_F(SplashWindowTest, LoopEndsWhenTheSplashWasClosedBeforeTheReport)
{
    ShowWindow(window, SW_SHOWNOACTIVATE);
    splash.RunMessageLoop(CloseFirstThenReport, &splash);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(QuitLeftOver());
}

bool IsTopmost(HWND window)
{
    return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

// Whether `upper` lies above `lower` in the z-order.
bool IsAbove(HWND upper, HWND lower)
{
    // Walks upward from `lower` to the top of the z-order, so a window is not counted as above
    // itself.
    for (HWND window = GetWindow(lower, GW_HWNDPREV); window != nullptr; window = GetWindow(window, GW_HWNDPREV)) {
        if (window == upper) {
            return true;
        }
    }
    return false;
}

// Pumps this thread's messages until the condition holds or the time is up.
template <typename Condition>
bool PumpUntil(Condition condition, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    // The condition is checked before the time, so one that is already true succeeds without
    // pumping. One that is never true turns this into a plain wait that still serves the thread's
    // windows.
    while (!condition()) {
        if (GetTickCount() - start > timeoutMs) {
            return false;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
        Sleep(10);
    }
    return true;
}

// Filled in by the worker and checked by the test after the loop. The worker writes its results
// before it reports, so they are complete when RunMessageLoop returns.
struct ZOrderSeen {
    HWND userWindow;  // shown before the work started
    bool topmostBesideOthers;
    bool steppedBack;
    bool userWindowStillBelow;
};
ZOrderSeen seen = {};

// A window of another thread, over the splash or `dx` pixels to the right of its left edge.
HWND WindowNearSplash(HWND splash, DWORD style, const wchar_t* title, int dx = 50)
{
    // With the default dx the window spans 50 to 350 across and 50 to 200 down, well inside a 546
    // x 362 splash. With dx = 2000 it starts far beyond the right edge.
    RECT rect = {};
    GetWindowRect(splash, &rect);
    return CreateWindowExW(0, L"STATIC", title, style, rect.left + dx, rect.top + 50, 300, 150, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// The worker shows what an installer may show, as the splash's thread runs its loop.
DWORD WINAPI ShowWindowsBeneathTheSplash(LPVOID parameter)
{
    auto* splash = static_cast<SplashWindow*>(parameter);
    const HWND window = splash->GetHwnd();
    // Neither a minimised window nor one beside the splash waits beneath it. The minimised one
    // shows as a program started minimised shows it: made visible with its creation, it could be
    // seen for a moment as it is made, before it is minimised, where Wine runs slowly.
    const HWND minimised = WindowNearSplash(window, WS_OVERLAPPEDWINDOW | WS_MINIMIZE, L"Minimised");
    ShowWindow(minimised, SW_SHOWMINNOACTIVE);
    const HWND beside = WindowNearSplash(window, WS_POPUP | WS_VISIBLE, L"", 2000);
    // Lets five watch periods pass, enough for the splash to notice these windows if it were going
    // to react to them.
    PumpUntil([] { return false; }, 5 * WINDOW_WATCH_PERIOD_MS);
    seen.topmostBesideOthers = IsTopmost(window) && IsIconic(minimised);

    // A page of an installer's own drawing: no caption, no border.
    const HWND page = WindowNearSplash(window, WS_POPUP | WS_VISIBLE, L"");
    seen.steppedBack = PumpUntil([&] { return !IsTopmost(window) && IsAbove(page, window); }, 5000);
    // Must be looked at while the page still exists: the splash belongs between the page and the
    // user's window, not at the bottom.
    seen.userWindowStillBelow = IsAbove(window, seen.userWindow);
    // A window can be destroyed only by the thread that created it, so the worker does this before
    // it ends.
    DestroyWindow(page);
    DestroyWindow(beside);
    DestroyWindow(minimised);
    // Comes last because the report ends the loop and closes the splash, after which there is no
    // z-order left to look at.
    splash->ReportWorkDone();
    return 0;
}

TEST_F(SplashWindowTest, StepsBackUnderAWindowThatShowsBeneathIt)
{
    ShowWindow(window, SW_SHOWNOACTIVATE);
    seen = {};
    // Shown without activation: a window that the X server activates a moment later would
    // come to the top by itself.
    seen.userWindow = WindowNearSplash(window, WS_OVERLAPPEDWINDOW, L"The user's own window");
    ShowWindow(seen.userWindow, SW_SHOWNOACTIVATE);
    // Without this starting order the result "still below" would say nothing about how far the
    // splash stepped back.
    ASSERT_TRUE(IsAbove(window, seen.userWindow));
    ASSERT_TRUE(IsTopmost(window));

    splash.RunMessageLoop(ShowWindowsBeneathTheSplash, &splash);
    DestroyWindow(seen.userWindow);
    EXPECT_TRUE(seen.topmostBesideOthers) << "the user's window, a minimised one and one beside it leave it on top";
    EXPECT_TRUE(seen.steppedBack) << "a borderless page showing beneath it comes above it, no longer topmost";
    EXPECT_TRUE(seen.userWindowStillBelow) << "it steps back only under the new window";
}

TEST_F(SplashWindowTest, WithoutAWorkerThreadTheSplashCloses)
{
    if (sizeof(void*) > 4) {
        GTEST_SKIP() << "only a 32-bit process's address space can be filled quickly enough to refuse a thread";
    }
    // Take every free address range large enough for a thread's stack, so that the
    // worker thread cannot be made.
    std::vector<void*> reserved;
    // Takes as many blocks of each size as fit before halving it, from 1 GB down to 256 KB, so no
    // free range of 256 KB or more is left. The ranges are only reserved and use no memory of
    // their own.
    for (SIZE_T size = 1u << 30; size >= (256u << 10); size /= 2) {
        while (void* block = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS)) {
            reserved.push_back(block);
        }
    }
    splash.RunMessageLoop(MarkWorkerRan, &splash);
    // Given back before the checks, so that a failure message has room to be built.
    for (void* block : reserved) {
        VirtualFree(block, 0, MEM_RELEASE);
    }
    EXPECT_EQ(0, workerRan);
    // RunMessageLoop returned although no worker could report, and it closed the window on its way
    // out.
    EXPECT_FALSE(IsWindow(window));
}

// Does not use the fixture: without CreateSplash the object has no window and no bitmaps. A paint
// must then leave the canvas in its marker colour and the block where it was.
TEST(SplashWithoutBitmaps, PaintsNothing)
{
    SplashWindow splash;
    Canvas canvas(WIDTH, HEIGHT);
    splash.PaintSplash(canvas.Dc());
    EXPECT_EQ(0, splash.GetBlockPosition());
    EXPECT_EQ(0x00FF00FFu, canvas.At(10, 10));
}

} // namespace
