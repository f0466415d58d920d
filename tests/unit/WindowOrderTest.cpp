#include "splash/WindowOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Windows named by letters; 'S' is the splash. Lower-case letters wait for the user.
HWND Named(char name)
{
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(name));
}

std::vector<HWND> Windows(const std::string& names)
{
    std::vector<HWND> windows;
    for (char name : names) {
        windows.push_back(Named(name));
    }
    return windows;
}

bool WaitsForUser(HWND window)
{
    const char name = static_cast<char>(reinterpret_cast<INT_PTR>(window));
    return name >= 'a' && name <= 'z';
}

TEST(WindowToStepBehind, IsTheLowestNewWaitingWindowBelowTheSplash)
{
    const struct {
        const char* name;
        std::string zOrder;  // topmost first
        std::string known;
        char expected;       // 0: the splash stays where it is
    } cases[] = {
        {"nothing_new", "SAB", "SAB", 0},
        {"new_box_below", "SAbB", "SAB", 'b'},
        {"user_window_known", "SabB", "SaB", 'b'},
        {"two_new_the_lower", "SaBc", "SB", 'c'},
        {"new_window_above_already", "aSB", "SB", 0},
        {"new_but_not_waiting", "SXB", "SB", 0},
        {"splash_already_behind", "abSB", "SB", 0},
        {"splash_at_the_bottom", "aS", "S", 0},
        {"splash_gone", "ab", "", 0},
        {"nothing_known", "SaB", "", 'a'},
    };
    for (const auto& c : cases) {
        const HWND expected = c.expected != 0 ? Named(c.expected) : nullptr;
        EXPECT_EQ(expected, WindowToStepBehind(Windows(c.zOrder), Named('S'), Windows(c.known), WaitsForUser))
            << c.name;
    }
}

} // namespace
