// Bitmaps that carry pixels between the decoders, surfaces, sprites and files:
// TBitmap, a raw bitmap over one block laid out like a device-independent bitmap file
// without its first two bytes (a 52-byte header, then rows top to bottom, unpadded),
// and CBitmap32, the engine's 32-bit working bitmap (strips, background removal,
// bounding boxes, alpha transfer, resizing). BitmapLoader is in Graphics_BitmapLoader.
#pragma once

#include <cstddef>
#include <cstdint>

class IBitmap {
public:
    virtual ~IBitmap() = default;
    virtual void SetWidth(int32_t width) = 0;
    virtual int32_t GetWidth() const = 0;
    virtual void SetHeight(int32_t height) = 0;
    virtual int32_t GetHeight() const = 0;
    virtual void SetFormat(int32_t format) = 0;
    virtual int32_t GetFormat() const = 0;
    // Allocates the block when there is none; returns the pixel base.
    virtual uint8_t* Lock(int32_t row, uint8_t** rowPointer, int32_t* pitch) = 0;
    virtual void Unlock(void* handle) = 0;
    virtual void CopyFrom(const IBitmap* source) = 0;
    virtual void FreeBits() = 0;
    virtual void* GetAuxiliary() const = 0;
    // Takes the block over; returns the pitch.
    virtual int32_t Attach(uint8_t* block, int32_t blockSize) = 0;
};

// Formats: 1 (1 bit), 2 (4 bits), 3 (8 bits), 4 (15 bits), 5 (16 bits), 6 (24 bits),
// 7 (32 bits, and any other value).
class TBitmap final : public IBitmap {
public:
    static constexpr int32_t kHeaderSize = 52;
    ~TBitmap() override;
    void SetWidth(int32_t width) override;
    int32_t GetWidth() const override { return m_width; }
    void SetHeight(int32_t height) override;
    int32_t GetHeight() const override { return m_height; }
    void SetFormat(int32_t format) override;
    int32_t GetFormat() const override { return m_format; }
    uint8_t* Lock(int32_t row, uint8_t** rowPointer, int32_t* pitch) override;
    void Unlock(void*) override {}
    void CopyFrom(const IBitmap* source) override;
    void FreeBits() override;
    void* GetAuxiliary() const override { return m_auxiliary; }
    int32_t Attach(uint8_t* block, int32_t blockSize) override;

    const uint8_t* Block() const { return m_block; }
    // The pixels, null without a block.
    const uint8_t* Pixels() const { return m_pixels; }
    int32_t BlockSize() const { return m_blockSize; }
    int32_t Pitch() const { return m_pitch; }
    int32_t Version() const { return m_version; }
    static int32_t PitchFor(int32_t format, int32_t width);

private:
    void Recompute() { m_pitch = PitchFor(m_format, m_width); }
    // Reads the block's header: pixel offset, size; false when the block cannot hold them.
    bool ReadHeader();
    uint8_t* m_block = nullptr;
    void* m_auxiliary = nullptr;
    uint8_t* m_pixels = nullptr;
    int32_t m_blockSize = 0;
    int32_t m_format = 7;
    int32_t m_width = 0, m_height = 0;
    int32_t m_pitch = 0;
    int32_t m_version = -1;
};

TBitmap* TBitmap_Create();
// The header of a block made here: pixel offset and the information header.
void TBitmap_WriteHeader(uint8_t* block, int32_t width, int32_t height, int32_t format);

struct BitmapBBox {
    float left, top, right, bottom;
};

class CBitmap32 {
public:
    CBitmap32() = default;
    virtual ~CBitmap32();
    CBitmap32(const CBitmap32&) = delete;
    CBitmap32& operator=(const CBitmap32&) = delete;

    // Every pixel holds blue in bits 0-7, green 8-15, red 16-23 (of `colour`, red in its
    // low byte) and alpha 255; sizes below 1 become 1.
    void ConstructFilled(int32_t width, int32_t height, uint32_t colour);
    void ConstructConverted(const TBitmap* bitmap, bool removeBackground, bool smooth);
    void ConstructFromTBitmap(const TBitmap* bitmap, bool removeBackground, bool smooth);
    void ConstructRemoveBackground(const TBitmap* bitmap, bool removeBackground, bool smooth);
    void ConstructWithOptions(const TBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha);
    void ConstructCopy(const CBitmap32* other);
    // A w x h copy of a rectangle wholly inside a valid source; invalid otherwise.
    void ConstructFromStrip(const CBitmap32* source, int32_t x, int32_t y, int32_t width, int32_t height);

    void Assign(const CBitmap32* other);
    // A new record (the caller deletes it) of the box holding every pixel with alpha;
    // (width - 1, height - 1, 0, 0) for a transparent bitmap, zero for an invalid one.
    BitmapBBox* ComputeBBox() const;
    // A new 32-bit TBitmap of the pixels; null for an invalid bitmap.
    TBitmap* ToTBitmap() const;
    const uint32_t* GetPixelBlock(int32_t* byteSize) const;
    uint32_t* Pixels() { return m_pixels; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    bool IsValid() const { return m_valid; }
    // Alpha becomes min(alpha, the other's (red + green + blue) / 3) over the common area.
    void SetAlphaFrom(const CBitmap32* other);
    // Nearest-pixel resize.
    void Resize(int32_t width, int32_t height);

private:
    void Reset();
    bool Allocate(int32_t width, int32_t height);
    void RemoveBackgroundAndFill(bool smooth);
    bool m_valid = false;
    int32_t m_width = 0, m_height = 0;
    int32_t m_byteSize = 0;
    uint32_t* m_pixels = nullptr;
};
