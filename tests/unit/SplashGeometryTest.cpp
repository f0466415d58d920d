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

struct ScaleCase {
    int dpi;
    SplashLayout expected;
    AreaRect area;
    WindowOrigin origin;
};

TEST(LayoutForDpi, ScalesTheDesignRoundedAndCentresItByTodaysRule)
{
    // The design: a 546 x 350 picture over a 12-pixel strip, a 75-pixel block.
    const ScaleCase cases[] = {
        {96, {546, 362, 350, 75}, {0, 0, 1920, 1040}, {687, 339}},
        // 125 %: halves round up (682.5, 452.5, 437.5); the strip is what the picture leaves.
        {120, {683, 453, 438, 94}, {0, 0, 1366, 728}, {342, 138}},
        {144, {819, 543, 525, 113}, {0, 0, 1920, 1040}, {551, 249}},
        // Taller than the screen: aligned with the top edge, as a large picture is today.
        {192, {1092, 724, 700, 150}, {0, 0, 1280, 680}, {94, 0}},
        {288, {1638, 1086, 1050, 225}, {0, 0, 3840, 2080}, {1101, 497}},
        // Larger than the screen both ways: its top-left corner at the area's.
        {288, {1638, 1086, 1050, 225}, {-1600, 40, 0, 900}, {-1600, 40}},
    };
    for (const ScaleCase& c : cases) {
        const SplashLayout layout = LayoutForDpi(546, 350, 75, 12, c.dpi);
        SCOPED_TRACE(testing::Message() << c.dpi << " DPI");
        EXPECT_EQ(c.expected.width, layout.width);
        EXPECT_EQ(c.expected.height, layout.height);
        EXPECT_EQ(c.expected.pictureHeight, layout.pictureHeight);
        EXPECT_EQ(c.expected.blockWidth, layout.blockWidth);
        const WindowOrigin origin = CentreInArea(layout.width, layout.height, c.area);
        EXPECT_EQ(c.origin.x, origin.x);
        EXPECT_EQ(c.origin.y, origin.y);
    }
    // The whole rounds once: 5 + 6 at 150 % is 16.5, not 8 + 9.
    const SplashLayout small = LayoutForDpi(10, 5, 4, 6, 144);
    EXPECT_EQ(17, small.height);
    EXPECT_EQ(8, small.pictureHeight);
    EXPECT_EQ(15, small.width);
    EXPECT_EQ(6, small.blockWidth);
}

TEST(RectAtNewScale, TakesWindowsPlaceAndTheLayoutsSize)
{
    const struct {
        const char* name;
        AreaRect suggested;
        int dpi;
        AreaRect expected;
    } cases[] = {
        // 683 x 453 at 125 % scaled by 144 / 120: 819.6 x 543.6, which Windows rounds up.
        {"from_120_to_144_a_pixel_too_large", {100, 50, 100 + 820, 50 + 544}, 144, {100, 50, 100 + 819, 50 + 543}},
        // 819 x 543 scaled back by 120 / 144: 682.5 x 452.5, rounded down.
        {"from_144_to_120_a_pixel_too_small", {100, 50, 100 + 682, 50 + 452}, 120, {100, 50, 100 + 683, 50 + 453}},
        {"as_laid_out", {0, 0, 1092, 724}, 192, {0, 0, 1092, 724}},
        {"back_at_100_percent", {7, 9, 7 + 547, 9 + 363}, 96, {7, 9, 7 + 546, 9 + 362}},
        // A monitor left of and above the primary one.
        {"negative_place", {-1700, -300, -1700 + 820, -300 + 544}, 144, {-1700, -300, -1700 + 819, -300 + 543}},
    };
    for (const auto& c : cases) {
        const AreaRect placed = RectAtNewScale(c.suggested, LayoutForDpi(546, 350, 75, 12, c.dpi));
        EXPECT_EQ(c.expected.left, placed.left) << c.name;
        EXPECT_EQ(c.expected.top, placed.top) << c.name;
        EXPECT_EQ(c.expected.right, placed.right) << c.name;
        EXPECT_EQ(c.expected.bottom, placed.bottom) << c.name;
    }
}

std::vector<int> BlockEdges(int paints, int turningPoint, int dpi = DESIGN_DPI)
{
    std::vector<int> edges;
    int paint = 0;
    for (int i = 0; i < paints; ++i) {
        edges.push_back(BlockLeftEdge(BlockTravel(paint, dpi), turningPoint));
        paint = NextBlockPaint(paint, turningPoint, dpi);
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
    EXPECT_EQ(942, BlockTravel(314, DESIGN_DPI));
    EXPECT_EQ(314, NextBlockPaint(313, 471, DESIGN_DPI));
    EXPECT_EQ(0, NextBlockPaint(314, 471, DESIGN_DPI));
    // The block touches the right edge exactly once per cycle.
    EXPECT_EQ(471, BlockLeftEdge(471, 471));
    // A client area no wider than the block: back to 0 after every paint, drawn at 2T.
    EXPECT_EQ(std::vector<int>({0, 0, 0}), BlockEdges(3, 0));
    EXPECT_EQ(std::vector<int>({-10, -10}), BlockEdges(2, -5));
    // Without a block bitmap the turning point is the whole width.
    EXPECT_EQ(546, BlockLeftEdge(546, 546));
}

struct PathCase {
    int dpi;
    int turningPoint;  // the scaled width less the scaled block
    int cyclePaints;
    int shortestStep;
    int longestStep;
    int farthestEdge;
};

TEST(BlockMotion, RunsAsFastOnTheScreenAtEveryScale)
{
    // A cycle takes as many paints, so as long, at every scale (one fewer where the run does
    // not end on a whole pixel): the steps scale with it, in whole pixels; the shortest are
    // those that fold at the turn.
    const PathCase cases[] = {
        {96, 546 - 75, 315, 3, 3, 471},
        {120, 683 - 94, 315, 3, 4, 589},
        {144, 819 - 113, 314, 3, 5, 705},
        {192, 1092 - 150, 315, 6, 6, 942},
        {288, 1638 - 225, 315, 9, 9, 1413},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " DPI");
        int paints = 1;
        for (int paint = NextBlockPaint(0, c.turningPoint, c.dpi); paint != 0 && paints <= 1000;
             paint = NextBlockPaint(paint, c.turningPoint, c.dpi)) {
            ++paints;
        }
        EXPECT_EQ(c.cyclePaints, paints);
        const std::vector<int> edges = BlockEdges(paints, c.turningPoint, c.dpi);
        int shortest = edges[1] - edges[0];
        int longest = shortest;
        int farthest = 0;
        for (std::size_t i = 1; i < edges.size(); ++i) {
            const int step = edges[i] - edges[i - 1];
            const int length = step < 0 ? -step : step;
            shortest = length < shortest ? length : shortest;
            longest = length > longest ? length : longest;
            farthest = edges[i] > farthest ? edges[i] : farthest;
        }
        EXPECT_EQ(c.shortestStep, shortest);
        EXPECT_EQ(c.longestStep, longest);
        EXPECT_EQ(c.farthestEdge, farthest);
    }
}

} // namespace
