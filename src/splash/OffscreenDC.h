#pragma once

#include "common/UniqueHandle.h"

// A drawing surface laid over a target device context: drawing goes to a memory bitmap
// in the target's coordinates, and the covered rectangle reaches the target in one copy
// when the surface ends.
class OffscreenDC {
public:
    explicit OffscreenDC(HDC target);
    virtual ~OffscreenDC();
    OffscreenDC(const OffscreenDC&) = delete;
    OffscreenDC& operator=(const OffscreenDC&) = delete;

    operator HDC() const { return memoryDC.get(); }

private:
    UniqueMemoryDC memoryDC;
    UniqueBitmap bitmap;
    HGDIOBJ previousBitmap = nullptr;
    HDC target;
    RECT covered = {};
};
