/*
 * Fit comes before drawing or CopyTo; it returns early at a matching size, otherwise it rebuilds
 * the surface through Release, which the destructor shares.
 */
#include "splash/OffscreenDC.h"

OffscreenDC::~OffscreenDC()
{
    Release();
}

bool OffscreenDC::Fit(HDC target, int width, int height)
{
    if (memoryDC && size.cx == width && size.cy == height) {
        return false;
    }
    Release();
    memoryDC.reset(CreateCompatibleDC(target));
    bitmap.reset(CreateCompatibleBitmap(target, width, height));
    // Kept for Release to select back, since GDI does not delete a bitmap that is still selected.
    previousBitmap = SelectObject(memoryDC.get(), bitmap.get());
    size = {width, height};
    return true;
}

void OffscreenDC::Release()
{
    if (memoryDC) {
        SelectObject(memoryDC.get(), previousBitmap);
    }
    // The bitmap must be released before the device context it was selected into.
    bitmap.reset();
    memoryDC.reset();
    size = {0, 0};
}

void OffscreenDC::CopyTo(HDC target) const
{
    // An empty clip box copies nothing.
    RECT covered = {};
    GetClipBox(target, &covered);
    BitBlt(target, covered.left, covered.top, covered.right - covered.left, covered.bottom - covered.top,
           memoryDC.get(), covered.left, covered.top, SRCCOPY);
}
