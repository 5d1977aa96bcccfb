/*
 * Keeps pixels in two forms and converts between them. A TBitmap derives its pitch from width and
 * format; its block is made by the first Lock or taken over by Attach, and a copy is read back
 * through the block's header. The CBitmap32 constructors turn such a bitmap into one plain array
 * of 32-bit pixels for background removal, alpha transfer and resizing, and ToTBitmap goes the
 * other way. Set a TBitmap's size and format before locking it, because the setters leave an
 * existing block as it is.
 */
#include "render/Graphics_Bitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/Console.h"
#include "platform/MemoryManager.h"

namespace {

// Both offsets are two less than in a bitmap file, as the block lacks the file's first two bytes.
// The 40-byte information header at 12 ends at 52, which is kHeaderSize.
constexpr int32_t kBitmapPixelOffsetAt = 8;
constexpr int32_t kBitmapInfoAt = 12;

int32_t Bitmap_ReadI32(const uint8_t* p)
{
    int32_t v;
    memcpy(&v, p, 4);
    return v;
}

void Bitmap_WriteI32(uint8_t* p, int32_t v)
{
    memcpy(p, &v, 4);
}

void Bitmap_WriteU16(uint8_t* p, uint16_t v)
{
    memcpy(p, &v, 2);
}

int32_t Bitmap_BitsFor(int32_t format)
{
    static const int32_t bits[8] = {32, 1, 4, 8, 15, 16, 24, 32};
    return (format >= 1 && format <= 7) ? bits[format] : 32;
}

// The inverse of Bitmap_BitsFor for formats 1 to 7. Any depth not listed becomes 7, so an
// out-of-range format written as 32 bits reads back as 7.
int32_t Bitmap_FormatFor(int32_t bits)
{
    switch (bits) {
    case 1: return 1;
    case 4: return 2;
    case 8: return 3;
    case 15: return 4;
    case 16: return 5;
    case 24: return 6;
    default: return 7;
    }
}

}  // namespace

// ---- TBitmap ---------------------------------------------------------------------------------

TBitmap* TBitmap_Create()
{
    return new TBitmap();
}

// Writes bytes 8 to 31 only. The rest of the 52-byte header keeps what the block held, so callers
// here pass a cleared block.
void TBitmap_WriteHeader(uint8_t* block, int32_t width, int32_t height, int32_t format)
{
    Bitmap_WriteI32(block + kBitmapPixelOffsetAt, TBitmap::kHeaderSize);
    Bitmap_WriteI32(block + kBitmapInfoAt, 40);
    Bitmap_WriteI32(block + kBitmapInfoAt + 4, width);
    Bitmap_WriteI32(block + kBitmapInfoAt + 8, height);
    Bitmap_WriteU16(block + kBitmapInfoAt + 12, 1);
    Bitmap_WriteU16(block + kBitmapInfoAt + 14, uint16_t(Bitmap_BitsFor(format)));
    Bitmap_WriteI32(block + kBitmapInfoAt + 16, 0);
}

TBitmap::~TBitmap()
{
    FreeBits();
}

// Rows are not padded to four bytes: a 24-bit row of 5 pixels is 15 bytes, not 16. The products
// are taken in 64 bits, so a width of 600,000,000 at 32 bits gives 2,400,000,000 before it is held
// at the limit.
int32_t TBitmap::PitchFor(int32_t format, int32_t width)
{
    int64_t pitch = 0;
    switch (format) {
    case 1: pitch = width / 8; break;
    case 2: pitch = width / 2; break;
    case 3: pitch = width; break;
    case 4:
    case 5: pitch = 2 * int64_t(width); break;
    case 6: pitch = 3 * int64_t(width); break;
    default: pitch = 4 * int64_t(width); break;
    }
    // A row no int32 counts the bytes of is held at the limit, so that Lock refuses the block.
    return int32_t(std::clamp<int64_t>(pitch, INT32_MIN, INT32_MAX));
}

void TBitmap::SetWidth(int32_t width)
{
    ++m_version;
    m_width = width;
    Recompute();
}

void TBitmap::SetHeight(int32_t height)
{
    ++m_version;
    m_height = height;
    Recompute();
}

void TBitmap::SetFormat(int32_t format)
{
    ++m_version;
    m_format = format;
    Recompute();
}

// Size, format and pitch survive, so a later Lock makes a fresh cleared block of the same shape.
// The version moves on even when there was no block.
void TBitmap::FreeBits()
{
    if (m_block)
        MEM_FREE(m_block);
    m_block = nullptr;
    m_pixels = nullptr;
    m_blockSize = 0;
    ++m_version;
}

// Returns the base of the pixels, not the requested row, which comes back through rowPointer. An
// existing block is reused as it is, and locking does not change the version.
uint8_t* TBitmap::Lock(int32_t row, uint8_t** rowPointer, int32_t* pitch)
{
    if (!m_block) {
        // A negative pitch or height counts as zero, leaving only the header. A 100 x 50 bitmap in
        // format 7 takes 400 * 50 + 52 = 20052 bytes.
        const int64_t bytes = int64_t(std::max(m_pitch, 0)) * std::max(m_height, 0) + kHeaderSize;
        if (bytes > INT32_MAX) {
            // No block: no row either, whatever the caller's variable held.
            if (pitch)
                *pitch = m_pitch;
            if (rowPointer)
                *rowPointer = nullptr;
            return nullptr;
        }
        m_block = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(size_t(bytes)));
        m_blockSize = int32_t(bytes);
        // The whole header, so that a copy of this bitmap reads back its size and format.
        TBitmap_WriteHeader(m_block, m_width, m_height, m_format);
        m_pixels = m_block + kHeaderSize;
    }
    if (pitch)
        *pitch = m_pitch;
    // A row outside the bitmap gives a null row pointer, while the pixel base is still returned.
    if (rowPointer)
        *rowPointer = (row >= 0 && row < m_height) ? m_pixels + size_t(row) * size_t(m_pitch) : nullptr;
    return m_pixels;
}

// Needs m_format set beforehand, as the row size is worked out from it and not from the header's
// bit count. Size and pixel pointer change only after all checks pass.
bool TBitmap::ReadHeader()
{
    if (m_blockSize < kHeaderSize) {
        ErrorConsole_Output("TBitmap :: a block of %d bytes has no header\n", m_blockSize);
        return false;
    }
    const int32_t offset = Bitmap_ReadI32(m_block + kBitmapPixelOffsetAt);
    const int32_t width = Bitmap_ReadI32(m_block + kBitmapInfoAt + 4), height = Bitmap_ReadI32(m_block + kBitmapInfoAt + 8);
    const int64_t need = int64_t(PitchFor(m_format, width)) * height;
    // The offset is checked before it is subtracted from the block size. A 10 x 10 image at 32
    // bits with offset 52 needs 400 bytes after it, so a block under 452 bytes is refused.
    if (offset < kHeaderSize || offset > m_blockSize || width < 0 || height < 0 || need > int64_t(m_blockSize) - offset) {
        ErrorConsole_Output("TBitmap :: the block's header (%d x %d at %d) does not fit its %d bytes\n", width, height, offset,
                            m_blockSize);
        return false;
    }
    m_pixels = m_block + offset;
    m_width = width;
    m_height = height;
    return true;
}

void TBitmap::CopyFrom(const IBitmap* source)
{
    FreeBits();
    const TBitmap* src = dynamic_cast<const TBitmap*>(source);
    if (!source)
        return;
    m_width = source->GetWidth();
    m_height = source->GetHeight();
    // With no block to copy, only the size is taken over. This bitmap keeps its own format, and
    // its next Lock makes cleared pixels.
    if (!src || !src->m_block) {
        Recompute();
        return;
    }
    m_block = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(size_t(src->m_blockSize)));
    memcpy(m_block, src->m_block, size_t(src->m_blockSize));
    m_blockSize = src->m_blockSize;
    // The format comes from the bit count in the copied header, not from the source's m_format,
    // and must be known before ReadHeader measures the rows.
    uint16_t bits = 32;
    memcpy(&bits, m_block + kBitmapInfoAt + 14, 2);
    m_format = Bitmap_FormatFor(bits);
    if (!ReadHeader()) {
        FreeBits();
        m_width = m_height = 0;
    }
    Recompute();
    ++m_version;
}

// The block now belongs to this bitmap and FreeBits releases it with MEM_FREE, so it must come
// from the matching allocator. Its pixels are taken as 32-bit whatever depth the header gives.
int32_t TBitmap::Attach(uint8_t* block, int32_t blockSize)
{
    FreeBits();
    m_block = block;
    m_blockSize = block ? blockSize : 0;
    m_format = 7;
    // A refused block stays owned and is freed later, but the size and the returned pitch are 0.
    // Lock then returns null, because a block exists without a pixel pointer.
    if (!block || !ReadHeader()) {
        m_pixels = nullptr;
        m_width = m_height = 0;
    }
    Recompute();
    return m_pitch;
}

// ---- CBitmap32 ---------------------------------------------------------------------------------

CBitmap32::~CBitmap32()
{
    Reset();
}

void CBitmap32::Reset()
{
    if (m_pixels)
        MEM_FREE(m_pixels);
    m_pixels = nullptr;
    m_valid = false;
    m_width = m_height = m_byteSize = 0;
}

// The fields are set only once the memory is there. After a failure the size stays 0 x 0, which
// lets callers skip the result check: their pixel loops simply do not run.
bool CBitmap32::Allocate(int32_t width, int32_t height)
{
    Reset();
    // A block past the int32 byte count, or one not there: an empty, invalid bitmap.
    if (int64_t(width) * height * 4 > INT32_MAX)
        return false;
    auto* pixels = static_cast<uint32_t*>(MEM_ALLOC_CLEAR(size_t(width) * size_t(height) * 4));
    if (!pixels)
        return false;
    m_width = width;
    m_height = height;
    m_byteSize = width * height * 4;
    m_pixels = pixels;
    m_valid = true;
    return true;
}

void CBitmap32::ConstructFilled(int32_t width, int32_t height, uint32_t colour)
{
    Allocate(std::max(width, 1), std::max(height, 1));
    // Swaps red and blue: colour 0x0000FF, pure red, becomes 0xFFFF0000.
    const uint32_t p = ((colour >> 16) & 0xFF) | (colour & 0xFF00) | ((colour & 0xFF) << 16) | 0xFF000000u;
    std::fill(m_pixels, m_pixels + size_t(m_width) * size_t(m_height), p);
}

// Accepts only 24-bit and 32-bit bitmaps with pixels; for anything else this bitmap stays empty
// and invalid.
void CBitmap32::ConstructConverted(const TBitmap* bitmap, bool removeBackground, bool smooth)
{
    Reset();
    if (!bitmap || (bitmap->GetFormat() != 6 && bitmap->GetFormat() != 7) || !bitmap->Pixels() || bitmap->GetWidth() <= 0 ||
        bitmap->GetHeight() <= 0)
        return;
    const int32_t bpp = bitmap->GetFormat() == 6 ? 3 : 4;
    Allocate(bitmap->GetWidth(), bitmap->GetHeight());
    for (int32_t y = 0; y < m_height; ++y) {
        const uint8_t* row = bitmap->Pixels() + size_t(y) * size_t(bitmap->Pitch());
        for (int32_t x = 0; x < m_width; ++x) {
            const uint8_t* s = row + size_t(x) * size_t(bpp);
            // The fourth byte of a 32-bit source is ignored and alpha is set to 255. Source bytes
            // 10 20 30 (hex) become 0xFF302010.
            m_pixels[size_t(y) * size_t(m_width) + size_t(x)] = uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 | 0xFF000000u;
        }
    }
    if (removeBackground)
        RemoveBackgroundAndFill(smooth);
}

void CBitmap32::ConstructFromTBitmap(const TBitmap* bitmap, bool removeBackground, bool smooth)
{
    Reset();
    if (!bitmap)
        return;
    if (bitmap->GetFormat() == 6 || bitmap->GetFormat() == 7) {
        ConstructConverted(bitmap, removeBackground, smooth);
        return;
    }
    // The copy takes its format from the header, so a source whose format lies outside 1 to 7 can
    // come back as 7 and be converted. One that still reads as 16 bits or fewer leaves this bitmap
    // empty.
    TBitmap copy;
    copy.CopyFrom(bitmap);
    if (copy.GetFormat() == 6 || copy.GetFormat() == 7)
        ConstructConverted(&copy, removeBackground, smooth);
}

// Unlike ConstructConverted, this copies whole pixels and so keeps the source's alpha, which is
// why only format 7 is accepted.
void CBitmap32::ConstructRemoveBackground(const TBitmap* bitmap, bool removeBackground, bool smooth)
{
    Reset();
    if (!bitmap || bitmap->GetFormat() != 7 || !bitmap->Pixels() || bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0)
        return;
    Allocate(bitmap->GetWidth(), bitmap->GetHeight());
    for (int32_t y = 0; y < m_height; ++y)
        memcpy(m_pixels + size_t(y) * size_t(m_width), bitmap->Pixels() + size_t(y) * size_t(bitmap->Pitch()), size_t(m_width) * 4);
    if (removeBackground)
        RemoveBackgroundAndFill(smooth);
}

// With keepAlpha a 24-bit source gives an invalid bitmap, since that route takes 32-bit sources
// only; without it alpha starts at 255.
void CBitmap32::ConstructWithOptions(const TBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha)
{
    CBitmap32 made;
    if (keepAlpha)
        made.ConstructRemoveBackground(bitmap, removeBackground, smooth);
    else
        made.ConstructFromTBitmap(bitmap, removeBackground, smooth);
    Assign(&made);
}

void CBitmap32::ConstructCopy(const CBitmap32* other)
{
    Assign(other);
}

// Reset runs before the source is checked, so passing this bitmap as its own source just empties
// it.
void CBitmap32::ConstructFromStrip(const CBitmap32* source, int32_t x, int32_t y, int32_t width, int32_t height)
{
    Reset();
    if (!source || !source->m_valid || x < 0 || y < 0 || width <= 0 || height <= 0 || int64_t(x) + width > source->m_width ||
        int64_t(y) + height > source->m_height)
        return;
    if (!Allocate(width, height))
        return;
    for (int32_t r = 0; r < height; ++r)
        memcpy(m_pixels + size_t(r) * size_t(width), source->m_pixels + size_t(y + r) * size_t(source->m_width) + size_t(x),
               size_t(width) * 4);
}

void CBitmap32::Assign(const CBitmap32* other)
{
    // Without this test Reset would free the very pixels about to be copied.
    if (other == this)
        return;
    Reset();
    if (!other)
        return;
    m_width = other->m_width;
    m_height = other->m_height;
    m_byteSize = other->m_byteSize;
    m_valid = other->m_valid;
    if (other->m_pixels && m_byteSize > 0) {
        m_pixels = static_cast<uint32_t*>(MEM_ALLOC(size_t(m_byteSize)));
        memcpy(m_pixels, other->m_pixels, size_t(m_byteSize));
    }
}

void CBitmap32::RemoveBackgroundAndFill(bool smooth)
{
    const int32_t w = m_width, h = m_height;
    uint32_t* p = m_pixels;
    if (!p || w <= 0 || h <= 0)
        return;  // no block (its allocation failed)
    auto at = [&](int32_t x, int32_t y) -> uint32_t& { return p[size_t(y) * size_t(w) + size_t(x)]; };
    // The key is the colour of the bottom-left pixel. Alpha is left out of the comparison, so
    // pixels of that colour match whatever their alpha.
    const uint32_t key = at(0, h - 1) & 0xFFFFFF;
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
        if ((p[i] & 0xFFFFFF) == key)
            p[i] &= 0xFFFFFF;
    // Transparent pixels take a visible neighbour's colour, so filtering does not bleed the key in.
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint32_t& c = at(x, y);
            if (c >> 24)
                continue;
            // Neighbours are tried left, right, above, below, and the first with non-zero alpha
            // wins.
            const int32_t nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k) {
                if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h || !(at(nx[k], ny[k]) >> 24))
                    continue;
                // Only the colour is taken and alpha stays 0, so a filled pixel never serves as a
                // source for the next one and the fill goes one pixel deep.
                c = at(nx[k], ny[k]) & 0xFFFFFF;
                break;
            }
        }
    }
    if (!smooth)
        return;
    // Softens the edge: each transparent pixel takes 32 off the alpha of the pixels around it. An
    // opaque pixel touching three of them ends at 255 - 96 = 159.
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if (at(x, y) >> 24)
                continue;
            for (int32_t yy = std::max(y - 1, 0); yy <= std::min(y + 1, h - 1); ++yy) {
                for (int32_t xx = std::max(x - 1, 0); xx <= std::min(x + 1, w - 1); ++xx) {
                    uint32_t& c = at(xx, yy);
                    // Stops the subtraction from borrowing past zero. A pixel that starts at 255
                    // bottoms out at 31 after seven steps, so this in-place pass does not later
                    // mistake it for a transparent one.
                    if ((c >> 24) >= 32)
                        c -= 32u << 24;
                }
            }
        }
    }
}

BitmapBBox* CBitmap32::ComputeBBox() const
{
    BitmapBBox* box = new BitmapBBox{0, 0, 0, 0};
    if (!m_valid || m_width <= 0 || m_height <= 0)
        return box;
    // The limits start crossed over so that the first visible pixel sets all four. They are
    // inclusive: a lone pixel at (3, 5) gives 3, 5, 3, 5.
    int32_t left = m_width - 1, top = m_height - 1, right = 0, bottom = 0;
    for (int32_t y = 0; y < m_height; ++y) {
        for (int32_t x = 0; x < m_width; ++x) {
            if (!(m_pixels[size_t(y) * size_t(m_width) + size_t(x)] >> 24))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    *box = {float(left), float(top), float(right), float(bottom)};
    return box;
}

TBitmap* CBitmap32::ToTBitmap() const
{
    if (!m_valid)
        return nullptr;
    TBitmap* b = TBitmap_Create();
    b->SetFormat(7);
    b->SetWidth(m_width);
    b->SetHeight(m_height);
    // Format and size must be set by now, as Lock sizes the block from them. Format 7 rows have no
    // gaps, so one copy moves all the pixels.
    uint8_t* pixels = b->Lock(0, nullptr, nullptr);
    if (pixels && m_pixels)
        memcpy(pixels, m_pixels, size_t(m_byteSize));
    return b;
}

// The bitmap still owns the block; the pointer holds only until the bitmap is rebuilt, assigned,
// resized or destroyed.
const uint32_t* CBitmap32::GetPixelBlock(int32_t* byteSize) const
{
    if (byteSize)
        *byteSize = m_byteSize;
    return m_pixels;
}

void CBitmap32::SetAlphaFrom(const CBitmap32* other)
{
    if (!m_valid || !other || !other->m_pixels)
        return;
    const int32_t w = std::min(m_width, other->m_width), h = std::min(m_height, other->m_height);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint32_t& c = m_pixels[size_t(y) * size_t(m_width) + size_t(x)];
            const uint32_t o = other->m_pixels[size_t(y) * size_t(other->m_width) + size_t(x)];
            // The other bitmap's own alpha plays no part. A pure red pixel there gives 255 / 3 =
            // 85, so alpha 255 drops to 85 while alpha 40 stays.
            const uint32_t grey = ((o & 0xFF) + ((o >> 8) & 0xFF) + ((o >> 16) & 0xFF)) / 3;
            c = (c & 0xFFFFFF) | std::min(c >> 24, grey) << 24;
        }
    }
}

void CBitmap32::Resize(int32_t width, int32_t height)
{
    if (!m_valid || width <= 0 || height <= 0 || (width == m_width && height == m_height))
        return;
    // A size past the int32 byte count is refused as Allocate refuses it: the bitmap stays as it was.
    if (int64_t(width) * height * 4 > INT32_MAX) {
        ErrorConsole_Output("CBitmap32 :: cannot resize to %d x %d pixels\n", width, height);
        return;
    }
    uint32_t* resized = static_cast<uint32_t*>(MEM_ALLOC_CLEAR(size_t(width) * size_t(height) * 4));
    if (!resized)
        return;
    // Each target position is scaled down to a source index, rounding toward zero: going from 4
    // columns to 2 reads columns 0 and 2, and from 2 to 4 reads 0, 0, 1, 1. The old pixels are
    // needed until this ends, so they are freed afterwards.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            resized[size_t(y) * size_t(width) + size_t(x)] =
                m_pixels[size_t(int64_t(y) * m_height / height) * size_t(m_width) + size_t(int64_t(x) * m_width / width)];
    MEM_FREE(m_pixels);
    m_pixels = resized;
    m_width = width;
    m_height = height;
    m_byteSize = width * height * 4;
}
