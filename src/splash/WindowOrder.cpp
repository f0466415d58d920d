#include "splash/WindowOrder.h"

#include <algorithm>

HWND WindowToStepBehind(const std::vector<HWND>& zOrder, HWND splash, const std::vector<HWND>& known,
                        const std::function<bool(HWND)>& waitsForUser)
{
    const auto below = std::find(zOrder.begin(), zOrder.end(), splash);
    if (below == zOrder.end()) {
        return nullptr;
    }
    for (auto window = zOrder.rbegin(); window.base() != below + 1; ++window) {
        if (std::find(known.begin(), known.end(), *window) == known.end() && waitsForUser(*window)) {
            return *window;
        }
    }
    return nullptr;
}
