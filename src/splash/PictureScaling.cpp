#include "splash/PictureScaling.h"

#include <vector>

namespace {

// Along one axis, a picture of `from` pixels scaled to `to`: in units of which a picture's pixel
// holds `to` and a result's pixel `from`, the result's pixel `at` covers [at * from, (at + 1) * from).
struct Span {
    long first;
    long last;
    long start;
    long end;
};

Span SpanOf(long at, long from, long to)
{
    const long start = at * from;
    const long end = start + from;
    return {start / to, (end - 1) / to, start, end};
}

// How much of the picture's pixel `index` the span covers, in its units.
long Covered(const Span& span, long index, long to)
{
    const long pixelStart = index * to;
    const long pixelEnd = pixelStart + to;
    return (span.end < pixelEnd ? span.end : pixelEnd) - (span.start > pixelStart ? span.start : pixelStart);
}

} // namespace

void ScalePictureRows(const std::uint32_t* picture, long pictureWidth, long pictureHeight, long width, long height,
                      long firstRow, long rowCount, std::uint32_t* rows)
{
    // The weights of one result pixel add up to pictureWidth * pictureHeight.
    const std::uint64_t total = static_cast<std::uint64_t>(pictureWidth) * static_cast<std::uint64_t>(pictureHeight);
    // The same for every row: worked out once.
    std::vector<Span> columns;
    columns.reserve(static_cast<std::size_t>(width));
    for (long x = 0; x < width; ++x) {
        columns.push_back(SpanOf(x, pictureWidth, width));
    }
    for (long y = firstRow; y < firstRow + rowCount; ++y) {
        const Span down = SpanOf(y, pictureHeight, height);
        for (long x = 0; x < width; ++x) {
            const Span& across = columns[static_cast<std::size_t>(x)];
            std::uint64_t red = 0;
            std::uint64_t green = 0;
            std::uint64_t blue = 0;
            for (long py = down.first; py <= down.last; ++py) {
                const std::uint64_t rowWeight = static_cast<std::uint64_t>(Covered(down, py, height));
                const std::uint32_t* row = picture + py * pictureWidth;
                for (long px = across.first; px <= across.last; ++px) {
                    const std::uint64_t weight = rowWeight * static_cast<std::uint64_t>(Covered(across, px, width));
                    const std::uint32_t pixel = row[px];
                    red += weight * ((pixel >> 16) & 0xFF);
                    green += weight * ((pixel >> 8) & 0xFF);
                    blue += weight * (pixel & 0xFF);
                }
            }
            // Rounded to the nearest level.
            rows[(y - firstRow) * width + x] = static_cast<std::uint32_t>(((red + total / 2) / total) << 16 |
                                                                          ((green + total / 2) / total) << 8 |
                                                                          ((blue + total / 2) / total));
        }
    }
}
