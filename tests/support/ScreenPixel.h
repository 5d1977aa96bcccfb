// One pixel of the frame on screen, read back as 0xBBGGRR (0xDEADBEEF when
// it cannot be read).
#pragma once

#include <cstdint>

#include "platform/MemoryManager.h"
#include "render/Graphics_PixelCopy.h"

inline uint32_t ScreenPixelAt(int32_t x, int32_t y)
{
    int32_t format = 0;
    uint8_t* p = GR_Screen_ReadPixels(x, y, 1, 1, &format);
    if (p == nullptr) return 0xDEADBEEF;
    const uint32_t c = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    MEM_FREE(p);
    return c;
}
