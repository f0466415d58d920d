#pragma once

#include "common/UniqueHandle.h"

// A drawing surface kept from one paint to the next: a memory bitmap, compatible with the
// device it is copied to, selected into its own device context. Made again only when it must
// have another size, so that a paint redraws only what changed.
class OffscreenDC {
public:
    OffscreenDC() = default;
    ~OffscreenDC();
    OffscreenDC(const OffscreenDC&) = delete;
    OffscreenDC& operator=(const OffscreenDC&) = delete;

    // Makes the surface compatible with the target unless it has this size already. True when
    // it was made now: its pixels are undefined until drawn.
    bool Fit(HDC target, int width, int height);

    // Gives the surface up; the next Fit makes it again.
    void Release();

    // Copies the part that the target's clip box covers, in the same coordinates.
    void CopyTo(HDC target) const;

    operator HDC() const { return memoryDC.get(); }

private:
    UniqueMemoryDC memoryDC;
    UniqueBitmap bitmap;
    HGDIOBJ previousBitmap = nullptr;
    SIZE size = {0, 0};
};
