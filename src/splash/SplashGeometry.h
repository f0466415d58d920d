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

// The scale the splash is designed at (100 %): its pictures' sizes are pixels at this scale.
constexpr int DESIGN_DPI = 96;

// A length of the design at the display's scale, rounded to the nearest pixel (halves up).
long ScaleToDpi(long length, int dpi);

// The splash at one scale: the picture over the full width, the strip beneath it, the block
// running in the strip.
struct SplashLayout {
    long width;
    long height;
    long pictureHeight;
    long blockWidth;
};

// The layout at the given scale of a picture and block of their design sizes. The whole height
// is scaled as one, so that the splash keeps its rounded size whatever the parts round to.
SplashLayout LayoutForDpi(long pictureWidth, long pictureHeight, long blockWidth, long blockHeight, int dpi);

// The window's rectangle at a new scale: the layout's own size at the place Windows suggests. Windows
// scales the old rectangle as a whole, which can come out a pixel wider or taller than the layout
// rounds to (546 x 362 from 120 to 144 DPI: 820 x 544 suggested, 819 x 543 laid out), and the
// column and row beyond the layout would never be drawn.
AreaRect RectAtNewScale(const AreaRect& suggested, const SplashLayout& layout);

// Left edge of the block: it runs right up to the turning point, then back.
int BlockLeftEdge(int blockPosition, int turningPoint);

// How far the block has run after that many paints: BLOCK_STEP design pixels a paint, so that
// it runs as fast on the screen at every scale.
int BlockTravel(int paints, int dpi);

// The paints counted after one more: back to 0 once the run would pass twice the turning point.
int NextBlockPaint(int paints, int turningPoint, int dpi);

constexpr int BLOCK_STEP = 3;
