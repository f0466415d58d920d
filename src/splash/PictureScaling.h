#pragma once

#include <cstdint>

// Scaling a picture by its area, kept free of Windows calls: each pixel of the result is the
// mean of the picture's pixels that it covers, each weighted by how much of it is covered. No
// pixel is dropped (a picture made smaller keeps its thin lines as lighter ones), none is
// invented (made larger, a pixel's inside stays its own colour and only its edges blend), and
// at the same size the picture comes out unchanged.

// Pixels 0x00RRGGBB, rows top first, each row `width` pixels. Writes the rows firstRow to
// firstRow + rowCount - 1 of the picture scaled to width x height into `rows`, so that a large
// result can be made a band at a time.
void ScalePictureRows(const std::uint32_t* picture, long pictureWidth, long pictureHeight, long width, long height,
                      long firstRow, long rowCount, std::uint32_t* rows);
