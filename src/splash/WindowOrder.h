#pragma once

#include <windows.h>

#include <functional>
#include <vector>

// Z-order rules of the splash, kept free of Windows calls.

// The window under which the splash should step back, or null: of the windows below the
// splash in `zOrder` (top-level windows, topmost first), the lowest one that is not among
// `known` and that waits for the user. With the splash placed right under it, every such
// window is above the splash.
HWND WindowToStepBehind(const std::vector<HWND>& zOrder, HWND splash, const std::vector<HWND>& known,
                        const std::function<bool(HWND)>& waitsForUser);
