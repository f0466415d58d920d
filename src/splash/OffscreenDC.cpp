#include "splash/OffscreenDC.h"

OffscreenDC::OffscreenDC(HDC target) : target(target)
{
    GetClipBox(target, &covered);
    memoryDC.reset(CreateCompatibleDC(target));
    bitmap.reset(CreateCompatibleBitmap(target, covered.right - covered.left, covered.bottom - covered.top));
    previousBitmap = SelectObject(memoryDC.get(), bitmap.get());
    SetWindowOrgEx(memoryDC.get(), covered.left, covered.top, nullptr);
}

OffscreenDC::~OffscreenDC()
{
    BitBlt(target, covered.left, covered.top, covered.right - covered.left, covered.bottom - covered.top,
           memoryDC.get(), covered.left, covered.top, SRCCOPY);
    SelectObject(memoryDC.get(), previousBitmap);
    // The bitmap must be released before the device context it was selected into.
    bitmap.reset();
    memoryDC.reset();
}
