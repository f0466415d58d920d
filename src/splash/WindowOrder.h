#pragma once

#include "splash/SplashGeometry.h"

#include <windows.h>

#include <vector>

// Z-order rules of the splash, kept free of Windows calls.

// What the splash needs to know of one top-level window.
struct TopWindow {
    HWND handle;
    bool visible;
    bool minimised;
    AreaRect rect;
    DWORD style;
    DWORD exStyle;
};

// A window may wait for the user when it is shown, not minimised, and lies at least partly
// where the splash is: a question, an error, or a page of an installer's own drawing, with or
// without a caption. Its styles play no part: a borderless page waits as a dialog does.
bool WaitsForUser(const TopWindow& window, const AreaRect& splash);

// The window under which the splash should step back, or null: of the windows below the
// splash in `zOrder` (topmost first), the lowest one that is not among `known` and that
// waits for the user. With the splash placed right under it, every such window is above it.
HWND WindowToStepBehind(const std::vector<TopWindow>& zOrder, HWND splash, const std::vector<HWND>& known);

// Drops from `known` every window that is no longer shown (or gone): the user's windows are
// left where they are only while they stay shown; one that shows again is new.
void ForgetHiddenWindows(std::vector<HWND>& known, const std::vector<TopWindow>& zOrder);
