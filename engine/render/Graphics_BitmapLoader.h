// BitmapLoader, which hands a decoded image out as TBitmaps (Graphics_Bitmap).
#pragma once

#include <cstdint>

#include "render/Graphics_Bitmap.h"

class IBitmapLoader {
public:
    virtual ~IBitmapLoader() = default;
    virtual bool IsMultiFrame() const = 0;
    virtual int32_t GetFrameCount() const = 0;
    // A new TBitmap the caller deletes; null for an index past the last frame.
    virtual TBitmap* GetFrame(int32_t index) const = 0;
};

class BitmapLoader final : public IBitmapLoader {
public:
    ~BitmapLoader() override;
    bool IsMultiFrame() const override { return false; }
    int32_t GetFrameCount() const override { return m_frameCount; }
    TBitmap* GetFrame(int32_t index) const override;

private:
    friend BitmapLoader* BitmapLoader_Create(const void* pixels, int32_t width, int32_t height);
    uint8_t* m_block = nullptr;
    int32_t m_blockSize = 0;
    int32_t m_frameCount = 0;
    int32_t m_count2 = 1;
};

// Whether a 32-bit frame of w x h pixels can be held: both positive and the
// block (header and pixels) within the int32 byte count of a TBitmap.
bool BitmapLoader_SizeFits(int32_t width, int32_t height);
// A loader holding one 32-bit frame of w x h pixels; null for a size that does
// not fit or a block that cannot be allocated.
BitmapLoader* BitmapLoader_Create(const void* pixels, int32_t width, int32_t height);
