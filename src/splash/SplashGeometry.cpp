/*
 * Pure arithmetic that places the splash, sizes its parts for a DPI and turns a paint count into
 * the block's position, all scaling going through ScaleToDpi.
 */
#include "splash/SplashGeometry.h"

namespace {

// Centre one axis; divisions truncate toward zero.
long CentreOnAxis(long size, long low, long high)
{
    long start = (low + high) / 2 - size / 2;
    if (start < low) {
        start = low;
    } else if (start + size > high) {
        start = high - size;
    }
    return start;
}

} // namespace

WindowOrigin CentreInArea(long width, long height, const AreaRect& area)
{
    return {CentreOnAxis(width, area.left, area.right), CentreOnAxis(height, area.top, area.bottom)};
}

long ScaleToDpi(long length, int dpi)
{
    // Half the divisor is added before the truncating division: 3 at 120 DPI gives 408 / 96 = 4.
    return (length * dpi + DESIGN_DPI / 2) / DESIGN_DPI;
}

SplashLayout LayoutForDpi(long pictureWidth, long pictureHeight, long blockWidth, long blockHeight, int dpi)
{
    return {ScaleToDpi(pictureWidth, dpi), ScaleToDpi(pictureHeight + blockHeight, dpi),
            ScaleToDpi(pictureHeight, dpi), ScaleToDpi(blockWidth, dpi)};
}

AreaRect RectAtNewScale(const AreaRect& suggested, const SplashLayout& layout)
{
    return {suggested.left, suggested.top, suggested.left + layout.width, suggested.top + layout.height};
}

int BlockLeftEdge(int blockPosition, int turningPoint)
{
    return blockPosition < turningPoint ? blockPosition : 2 * turningPoint - blockPosition;
}

int BlockTravel(int paints, int dpi)
{
    // The total is scaled, not the step, so rounding never accumulates: four paints at 120 DPI
    // give 15, not 4 x 4.
    return static_cast<int>(ScaleToDpi(static_cast<long>(paints) * BLOCK_STEP, dpi));
}

int NextBlockPaint(int paints, int turningPoint, int dpi)
{
    // This limit keeps BlockLeftEdge from going negative on the way back.
    return BlockTravel(paints + 1, dpi) > 2 * turningPoint ? 0 : paints + 1;
}
