/*
 * Searches a z-order list for the window the splash must yield to, and prunes the known windows
 * that this search passes over.
 */
#include "splash/WindowOrder.h"

#include <algorithm>

namespace {

bool Overlap(const AreaRect& a, const AreaRect& b)
{
    // Strict comparisons: a rectangle ending at 100 and one starting at 100 only touch, so they do
    // not overlap.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Contains(const std::vector<HWND>& windows, HWND window)
{
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

} // namespace

bool WaitsForUser(const TopWindow& window, const AreaRect& splash)
{
    return window.visible && !window.minimised && Overlap(window.rect, splash);
}

HWND WindowToStepBehind(const std::vector<TopWindow>& zOrder, HWND splash, const std::vector<HWND>& known)
{
    const auto isSplash = [splash](const TopWindow& window) { return window.handle == splash; };
    const auto below = std::find_if(zOrder.begin(), zOrder.end(), isSplash);
    if (below == zOrder.end()) {
        return nullptr;
    }
    // Goes from the bottom up, so the first match is the lowest. base() is one past the element
    // examined, so the loop stops before the splash itself.
    for (auto window = zOrder.rbegin(); window.base() != below + 1; ++window) {
        if (!Contains(known, window->handle) && WaitsForUser(*window, below->rect)) {
            return window->handle;
        }
    }
    return nullptr;
}

void ForgetHiddenWindows(std::vector<HWND>& known, const std::vector<TopWindow>& zOrder)
{
    const auto hidden = [&zOrder](HWND handle) {
        // A handle missing from the list counts as hidden; a minimised window still marked visible
        // stays known.
        return std::none_of(zOrder.begin(), zOrder.end(),
                            [handle](const TopWindow& window) { return window.handle == handle && window.visible; });
    };
    known.erase(std::remove_if(known.begin(), known.end(), hidden), known.end());
}
