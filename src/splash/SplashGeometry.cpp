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

int BlockLeftEdge(int blockPosition, int turningPoint)
{
    return blockPosition < turningPoint ? blockPosition : 2 * turningPoint - blockPosition;
}

int NextBlockPosition(int blockPosition, int turningPoint)
{
    const int next = blockPosition + BLOCK_STEP;
    return next > 2 * turningPoint ? 0 : next;
}
