#pragma once

// Geometry and animation arithmetic of the splash, kept free of Windows calls.

struct AreaRect {
    long left;
    long top;
    long right;
    long bottom;
};

struct WindowOrigin {
    long x;
    long y;
};

// Top-left corner that centres a window of the given size on the area; a window that
// does not fit is aligned with the area's left or top edge.
WindowOrigin CentreInArea(long width, long height, const AreaRect& area);

// Left edge of the block: it runs right up to the turning point, then back.
int BlockLeftEdge(int blockPosition, int turningPoint);

// Position after one paint: 3 further, back to 0 once past twice the turning point.
int NextBlockPosition(int blockPosition, int turningPoint);

constexpr int BLOCK_STEP = 3;
