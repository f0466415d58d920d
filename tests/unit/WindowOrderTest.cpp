/*
 * Checks the decision about which window the splash should step behind so that a window waiting
 * for the user is not covered. WaitsForUser judges a single window by its state and its overlap
 * with the splash; WindowToStepBehind applies the choice to a whole z-order, given the windows
 * already known. ForgetHiddenWindows edits that known list in place, so it has to run before the
 * choice is made for the same z-order. The tests use made-up handles and rectangles and open no
 * real windows.
 */
#include "splash/WindowOrder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The splash as the launcher places it on a 1920 x 1040 work area.
const AreaRect SPLASH = {687, 339, 1233, 701};
// Lies wholly inside SPLASH, whereas BESIDE_SPLASH ends at x 600 and y 300, short of the splash's
// left edge 687 and top edge 339.
const AreaRect OVER_SPLASH = {737, 389, 1037, 539};
const AreaRect BESIDE_SPLASH = {0, 0, 600, 300};

// The letter's character code becomes the handle value, so equal letters give equal handles and no
// letter gives the null that means "no window".
HWND Named(char name)
{
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(name));
}

TopWindow Shown(char name, AreaRect rect = OVER_SPLASH)
{
    return {Named(name), true, false, rect, WS_POPUP | WS_CAPTION, 0};
}

TEST(WaitsForUser, AnyShownWindowOverTheSplashWhateverItsStyle)
{
    // Right and bottom edges are exclusive: a window ending at 688, 340 shares the single pixel
    // 687, 339 with the splash, one ending at 687, 339 shares none. Style bits never decide a
    // case; the minimised row also sets the minimised flag.
    const struct {
        const char* name;
        bool visible;
        bool minimised;
        AreaRect rect;
        DWORD style;
        DWORD exStyle;
        bool waits;
    } cases[] = {
        {"captioned", true, false, OVER_SPLASH, WS_OVERLAPPEDWINDOW, 0, true},
        {"borderless_popup", true, false, OVER_SPLASH, WS_POPUP, 0, true},
        {"dialog_frame_without_caption", true, false, OVER_SPLASH, WS_POPUP | WS_DLGFRAME, WS_EX_DLGMODALFRAME, true},
        {"layered", true, false, OVER_SPLASH, WS_POPUP, WS_EX_LAYERED | WS_EX_TOOLWINDOW, true},
        {"one_pixel_over_the_edge", true, false, {0, 0, 688, 340}, WS_POPUP, 0, true},
        {"touching_the_edge_only", true, false, {0, 0, 687, 339}, WS_POPUP, 0, false},
        {"off_the_splash", true, false, BESIDE_SPLASH, WS_OVERLAPPEDWINDOW, 0, false},
        {"minimised", true, true, OVER_SPLASH, WS_OVERLAPPEDWINDOW | WS_MINIMIZE, 0, false},
        {"hidden", false, false, OVER_SPLASH, WS_OVERLAPPEDWINDOW, 0, false},
    };
    for (const auto& c : cases) {
        const TopWindow window = {Named('a'), c.visible, c.minimised, c.rect, c.style, c.exStyle};
        EXPECT_EQ(c.waits, WaitsForUser(window, SPLASH)) << c.name;
    }
}

TEST(WindowToStepBehind, IsTheLowestNewWaitingWindowBelowTheSplash)
{
    // Windows named by letters, topmost first; 'S' is the splash. Upper-case letters lie
    // beside the splash, lower-case letters over it.
    const auto windows = [](const std::string& names) {
        std::vector<TopWindow> out;
        for (char name : names) {
            out.push_back(Shown(name, name == 'S' ? SPLASH : (name >= 'a' ? OVER_SPLASH : BESIDE_SPLASH)));
        }
        return out;
    };
    const auto handles = [](const std::string& names) {
        std::vector<HWND> out;
        for (char name : names) {
            out.push_back(Named(name));
        }
        return out;
    };
    // In "SaBc" with "SB" known, both 'a' and 'c' are new and over the splash; 'c' is the answer
    // because it is lower, and being behind it also means being behind 'a'. In "SaB" with nothing
    // known, 'B' is lower but lies beside the splash, so 'a' is chosen.
    const struct {
        const char* name;
        std::string zOrder;
        std::string known;
        char expected;  // 0: the splash stays where it is
    } cases[] = {
        {"nothing_new", "SaB", "SaB", 0},
        {"new_window_below", "SAbB", "SAB", 'b'},
        {"user_window_known", "SabB", "SaB", 'b'},
        {"two_new_the_lower", "SaBc", "SB", 'c'},
        {"new_window_above_already", "aSB", "SB", 0},
        {"new_but_beside_the_splash", "SXB", "SB", 0},
        {"splash_already_behind", "abSB", "SB", 0},
        {"splash_at_the_bottom", "aS", "S", 0},
        {"splash_gone", "ab", "", 0},
        {"nothing_known", "SaB", "", 'a'},
    };
    for (const auto& c : cases) {
        const HWND expected = c.expected != 0 ? Named(c.expected) : nullptr;
        EXPECT_EQ(expected, WindowToStepBehind(windows(c.zOrder), Named('S'), handles(c.known))) << c.name;
    }
}

TEST(WindowToStepBehind, AKnownWindowThatWasHiddenIsNewWhenItShowsAgain)
{
    // This list carries over from step to step, so the order of the steps matters.
    std::vector<HWND> known = {Named('S'), Named('u')};
    std::vector<TopWindow> zOrder = {Shown('S', SPLASH), Shown('u')};
    ForgetHiddenWindows(known, zOrder);
    EXPECT_EQ(nullptr, WindowToStepBehind(zOrder, Named('S'), known)) << "known and still shown";

    zOrder[1].visible = false;
    ForgetHiddenWindows(known, zOrder);
    EXPECT_EQ(std::vector<HWND>{Named('S')}, known) << "hidden: no longer the user's";

    zOrder[1].visible = true;
    // Forgetting only removes entries: 'u' is visible again but is not put back into the list,
    // which is why the next check finds it new.
    ForgetHiddenWindows(known, zOrder);
    EXPECT_EQ(Named('u'), WindowToStepBehind(zOrder, Named('S'), known)) << "shown again: new";

    ForgetHiddenWindows(known, {Shown('S', SPLASH)});
    EXPECT_EQ(std::vector<HWND>{Named('S')}, known) << "a window that is gone is forgotten too";
}

} // namespace
