#include "splash/SplashGeometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct CentringCase {
    const char* name;
    AreaRect area;
    long width;
    long height;
    WindowOrigin expected;
};

TEST(CentreInArea, PlacesTheSplashOnTheWorkArea)
{
    const CentringCase cases[] = {
        {"full_hd_with_taskbar", {0, 0, 1920, 1040}, 546, 362, {687, 339}},
        {"odd_sums", {0, 0, 1365, 738}, 546, 362, {409, 188}},
        {"taskbar_on_the_left", {62, 0, 1920, 1080}, 546, 362, {718, 359}},
        {"narrow_area_left_edge", {0, 0, 500, 1040}, 546, 362, {0, 339}},
        {"short_area_top_edge", {0, 100, 1920, 400}, 546, 362, {687, 100}},
        {"offset_narrow_area", {200, 50, 700, 1090}, 546, 362, {200, 389}},
        {"no_picture", {0, 0, 1920, 1040}, 0, 12, {960, 514}},
    };
    for (const CentringCase& c : cases) {
        const WindowOrigin origin = CentreInArea(c.width, c.height, c.area);
        EXPECT_EQ(c.expected.x, origin.x) << c.name;
        EXPECT_EQ(c.expected.y, origin.y) << c.name;
    }
}

TEST(CentreInArea, DividesTowardZeroForNegativeCoordinates)
{
    // A work area on a monitor left of the primary one: (-1921 + -1) / 2 = -961, not -962.
    const WindowOrigin origin = CentreInArea(545, 361, {-1921, -1041, -1, -1});
    EXPECT_EQ(-961 - 272, origin.x);
    EXPECT_EQ(-521 - 180, origin.y);
}

std::vector<int> BlockEdges(int paints, int turningPoint, int start = 0)
{
    std::vector<int> edges;
    int position = start;
    for (int i = 0; i < paints; ++i) {
        edges.push_back(BlockLeftEdge(position, turningPoint));
        position = NextBlockPosition(position, turningPoint);
    }
    return edges;
}

TEST(BlockMotion, RunsToAndFroAcrossTheStrip)
{
    const int turningPoint = 546 - 75;  // 471
    std::vector<int> expected;
    for (int x = 0; x <= 471; x += 3) {
        expected.push_back(x);
    }
    for (int x = 468; x >= 0; x -= 3) {
        expected.push_back(x);
    }
    ASSERT_EQ(315u, expected.size()) << "one cycle";
    for (int x : {0, 3, 6, 9, 12}) {
        expected.push_back(x);
    }
    EXPECT_EQ(expected, BlockEdges(320, turningPoint));
}

TEST(BlockMotion, EdgeCasesOfTheTurn)
{
    // Twice the turning point stays for one paint (at x = 0), then falls back to 0.
    EXPECT_EQ(0, BlockLeftEdge(942, 471));
    EXPECT_EQ(942, NextBlockPosition(939, 471));
    EXPECT_EQ(0, NextBlockPosition(942, 471));
    // The block touches the right edge exactly once per cycle.
    EXPECT_EQ(471, BlockLeftEdge(471, 471));
    // A client area no wider than the block: back to 0 after every paint, drawn at 2T.
    EXPECT_EQ(std::vector<int>({0, 0, 0}), BlockEdges(3, 0));
    EXPECT_EQ(std::vector<int>({-10, -10}), BlockEdges(2, -5));
    // Without a block bitmap the turning point is the whole width.
    EXPECT_EQ(546, BlockLeftEdge(546, 546));
}

} // namespace

