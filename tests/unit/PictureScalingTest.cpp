/*
 * Checks that a scaled picture gives each pixel the average of the source area under it, whether
 * the picture grows, shrinks or keeps its size. The table goes through the Scaled helper, which
 * makes all rows in one call; the last test makes the rows in several calls and must reach the
 * same picture.
 */
#include "splash/PictureScaling.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The picture's height is worked out from its length, so the length must be a multiple of
// pictureWidth.
std::vector<std::uint32_t> Scaled(const std::vector<std::uint32_t>& picture, long pictureWidth, long width, long height)
{
    const long pictureHeight = static_cast<long>(picture.size()) / pictureWidth;
    std::vector<std::uint32_t> result(static_cast<std::size_t>(width * height));
    ScalePictureRows(picture.data(), pictureWidth, pictureHeight, width, height, 0, height, result.data());
    return result;
}

const std::uint32_t BLACK = 0x000000;
const std::uint32_t WHITE = 0xFFFFFF;

TEST(PictureScaling, EachPixelTheMeanOfWhatItCovers)
{
    // Equal parts of 0 and 255 give 127.5, rounded to 128, which is 0x80. In both_axes the centre
    // takes a quarter of 0xC8 (200) in each channel, so 50, which is 0x32.
    const struct {
        const char* name;
        std::vector<std::uint32_t> picture;
        long pictureWidth;
        long width;
        long height;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        {"same_size_unchanged", {0x123456, 0xABCDEF, 0x010203, 0xFEFDFC}, 2, 2, 2,
         {0x123456, 0xABCDEF, 0x010203, 0xFEFDFC}},
        // At 150 %: the middle pixel covers half of each, rounded up from 127.5.
        {"half_again_wider", {BLACK, WHITE}, 2, 3, 1, {BLACK, 0x808080, WHITE}},
        {"twice_as_large_doubles_each_pixel", {0x102030, 0x405060}, 2, 4, 2,
         {0x102030, 0x102030, 0x405060, 0x405060, 0x102030, 0x102030, 0x405060, 0x405060}},
        // Made smaller, a thin line is kept, lighter, not dropped.
        {"half_as_wide_keeps_a_thin_line", {WHITE, BLACK, WHITE, WHITE}, 4, 2, 1, {0x808080, WHITE}},
        {"three_quarters_wide", {BLACK, BLACK, WHITE, WHITE}, 4, 3, 1, {BLACK, 0x808080, WHITE}},
        // Each channel apart: red and blue do not bleed into each other.
        {"channels_apart", {0xFF0000, 0x0000FF}, 2, 1, 1, {0x800080}},
        // Both axes: the centre of 2 x 2 made 3 x 3 covers a quarter of each.
        {"both_axes", {0x000000, 0x0000C8, 0x00C800, 0xC80000}, 2, 3, 3,
         {0x000000, 0x000064, 0x0000C8, 0x006400, 0x323232, 0x640064, 0x00C800, 0x646400, 0xC80000}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, Scaled(c.picture, c.pictureWidth, c.width, c.height)) << c.name;
    }
}

TEST(PictureScaling, BandsMadeApartAreTheWhole)
{
    std::vector<std::uint32_t> picture;
    for (std::uint32_t i = 0; i < 7 * 5; ++i) {
        // From i = 26 on the product is larger than 0xFFFFFF; the mask keeps the top byte zero, as
        // in the other pictures.
        picture.push_back((i * 0x0A1B2C) & 0xFFFFFF);
    }
    const std::vector<std::uint32_t> whole = Scaled(picture, 7, 11, 8);
    std::vector<std::uint32_t> banded(whole.size());
    for (long first = 0; first < 8; first += 3) {
        // Eight rows make bands of 3, 3 and 2: without the shorter last band the call would write
        // past the end of the buffer.
        const long rows = first + 3 <= 8 ? 3 : 8 - first;
        // The target is the band's own first row, 11 pixels for each row before it.
        ScalePictureRows(picture.data(), 7, 5, 11, 8, first, rows, banded.data() + first * 11);
    }
    EXPECT_EQ(whole, banded);
}

} // namespace
