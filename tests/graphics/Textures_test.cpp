// Texture pages of every image kind: decoding, the texture table filled from a
// writer-built "TXTR" chunk, upload to the GPU and read-back, and the table's
// bookkeeping (reuse, freeing, borrowing).
#include <bzlib.h>
#include <gif_lib.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <jpeglib.h>

#include <fstream>
#include <iterator>
#include <string>

#include "Device_Support.h"
#include "ImageFixtures.h"
#include "LoaderFixture.h"
#include "Pack_Game.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_EmbeddedImages.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Graphics_TextureTable.h"
#include "render/PNG_Write.h"
#include "render/Render_State.h"

namespace {

// ---- image builders ----------------------------------------------------------------------------

int GifWrite(GifFileType* gif, const GifByteType* data, int count)
{
    // Output callback for giflib: UserData is the vector whose address MakeGIF gave to EGifOpen,
    // so the encoded file grows in memory. Returning the full count reports success; giflib takes
    // any other count as a write error.
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + count);
    return count;
}

// Where a GIF's one image sits on its logical screen.
struct GifLayout {
    // Callers fill these by position, as in GifLayout{w, h, 0, 0, w, h}, so a reordered or
    // inserted field silently changes the images. left and top may push the image partly or wholly
    // off the screen; some tests need exactly that.
    int32_t screenW, screenH, left, top, w, h;
    bool interlace = false;
};

// A GIF of palette indices (rows top to bottom); `transparent` is the transparent
// index or -1.
std::vector<uint8_t> MakeGIF(const GifLayout& l, const std::vector<uint8_t>& indices, const std::vector<GifColorType>& colours,
                             int transparent)
{
    // giflib keeps the address of this vector and writes through it until EGifCloseFile, so it
    // must stay in place for the whole function. If the encoder cannot be opened, the caller gets
    // it back empty.
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &error);
    if (!gif)
        return out;
    // Reads exactly four colours from the caller's list, so a list must hold at least four even
    // when the image uses fewer. giflib accepts power-of-two palette sizes.
    ColorMapObject* map = GifMakeMapObject(4, colours.data());
    // Must come before the screen descriptor, because writing that also writes the version stamp.
    // The graphic control block below belongs to the 89a form.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, l.screenW, l.screenH, 8, 0, map);
    GraphicsControlBlock gcb{};
    // The control block is written even when no index is transparent. It has to precede the image
    // descriptor, since it applies to the image that follows it.
    gcb.TransparentColor = transparent < 0 ? NO_TRANSPARENT_COLOR : transparent;
    GifByteType ext[4];
    const size_t n = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext);
    EGifPutImageDesc(gif, l.left, l.top, l.w, l.h, l.interlace, nullptr);
    // An interlaced image stores its rows pass by pass.
    std::vector<int32_t> order;
    // Start row and step of the four interlace passes. For 11 rows they give 0 8, then 4, then 2 6
    // 10, then 1 3 5 7 9, which is each row once. Without interlace a single pass walks 0, 1, 2
    // and so on.
    const int32_t starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < (l.interlace ? 4 : 1); ++pass)
        for (int32_t y = l.interlace ? starts[pass] : 0; y < l.h; y += l.interlace ? steps[pass] : 1)
            order.push_back(y);
    // The pixels of a row come from its place in the picture, while the rows go out in storage
    // order. A decoder has to undo that order to get `indices` back.
    for (int32_t y : order)
        EGifPutLine(gif, const_cast<GifPixelType*>(&indices[size_t(y) * l.w]), l.w);
    // Closing writes the trailer byte and releases the encoder, so `out` is a complete file from
    // here on. The encoder made its own copy of the colour map, which is why `map` is freed
    // separately.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

// Shorthand for an image that starts at the corner of its screen and fills it, stored without
// interlacing.
std::vector<uint8_t> MakeGIF(int32_t w, int32_t h, const std::vector<uint8_t>& indices, const std::vector<GifColorType>& colours,
                             int transparent)
{
    return MakeGIF(GifLayout{w, h, 0, 0, w, h}, indices, colours, transparent);
}

// Owns one decoder result and gives it back with MEM_FREE, so `pixels` may hold only a buffer the
// caller is meant to free. Copying an instance would release the buffer twice.
struct Decoded {
    uint8_t* pixels = nullptr;
    int32_t w = 0, h = 0;
    ~Decoded()
    {
        if (pixels)
            MEM_FREE(pixels);
    }
    // Pixels are four bytes each in rows without padding: in an image 4 wide, (1, 1) starts at
    // byte (1 * 4 + 1) * 4 = 20. memcpy avoids reading a uint32_t through a byte pointer. There is
    // no range check, so tests check the pointer, and where it matters the size, first.
    uint32_t At(int x, int y) const
    {
        uint32_t p;
        memcpy(&p, pixels + (size_t(y) * w + x) * 4, 4);
        return p;
    }
};

// Alpha sits in the top byte of a packed pixel and is 255 when left out, so kRed is opaque and
// kBlueHalf carries alpha 128.
const uint32_t kRed = PackRGBA(255, 0, 0), kBlueHalf = PackRGBA(0, 0, 255, 128);

// ---- decoders ------------------------------------------------------------------------------------

TEST(TexturesDecode, FioqOperationsAndItsBzip2Form)
{
    const std::vector<uint8_t> fioq = MakeFioq();
    // Row by row for a 4 x 2 image, so entry 5 is the pixel at (1, 1). It differs from entry 4 by
    // a single step of red, which would be lost if the decoder repeated the previous pixel.
    const uint32_t expected[8] = {kRed, kRed, kRed, kRed, kBlueHalf, PackRGBA(1, 0, 255, 128), kRed, kRed};
    // The plain and the bzip2-packed form go through the same entry point and must give identical
    // pixels.
    for (const std::vector<uint8_t>& image : {fioq, Compress2zoq(fioq)}) {
        Decoded d;
        d.pixels = QOI_Decode(image.data(), image.size(), &d.w, &d.h);
        ASSERT_NE(d.pixels, nullptr);
        ASSERT_EQ(d.w, 4);
        ASSERT_EQ(d.h, 2);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(d.At(i % 4, i / 4), expected[i]) << i;
    }
    // A byte 0x5F is a run of 32 of the opening pixel.
    std::vector<uint8_t> runs = FioqHeader(8, 8);
    runs.push_back(0x5F);
    // Two runs of 32 make up the 64 pixels of the 8 x 8 image exactly. The pixel at (7, 7) is
    // therefore the last one the second run writes, and it shows the opening pixel is opaque
    // black.
    runs.push_back(0x5F);
    Decoded d;
    d.pixels = QOI_Decode(runs.data(), runs.size(), &d.w, &d.h);
    ASSERT_NE(d.pixels, nullptr);
    EXPECT_EQ(d.At(7, 7), PackRGBA(0, 0, 0, 255));
}

TEST(TexturesDecode, BrokenFioqDataFailsCleanly)
{
    ConsoleCapture capture;
    std::vector<uint8_t> fioq = MakeFioq();
    std::vector<uint8_t> truncated(fioq.begin(), fioq.end() - 3);
    std::vector<uint8_t> zeroSize = FioqHeader(0, 4);
    std::vector<uint8_t> packed = Compress2zoq(fioq);
    std::vector<uint8_t> badStream = packed;
    // Bytes 8 to 11 of the packed form hold the declared size, so byte 20 lies beyond them in the
    // compressed data. Flipping its bits damages the stream and leaves the declared size intact.
    badStream[20] ^= 0xFF;
    std::vector<uint8_t> hugeDeclared = packed;
    // Byte 11 is the high byte of the little-endian declared size, so this 4 x 2 image now claims
    // at least 0x7F000000 bytes, close to two gigabytes.
    hugeDeclared[11] = 0x7F;
    const std::vector<uint8_t> cases[] = {truncated, zeroSize, {'f', 'i', 'o', 'q', 1, 0}, badStream, hugeDeclared,
                                          std::vector<uint8_t>(packed.begin(), packed.begin() + 30)};
    for (const auto& c : cases) {
        // Starting from 0 shows that the decoder itself writes the -1: on failure it returns null
        // and also marks the width.
        int32_t w = 0, h = 0;
        uint8_t* p = QOI_Decode(c.data(), c.size(), &w, &h);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(w, -1);
        if (p)
            MEM_FREE(p);
    }
}

TEST(TexturesDecode, PngGifAndJpeg)
{
    ConsoleCapture capture;
    {
        const std::vector<uint8_t> png = MakePNG(2, 2, {kRed, kBlueHalf, PackRGBA(0, 255, 0), PackRGBA(1, 2, 3, 4)});
        Decoded d;
        d.pixels = GR_DecodePNGUnscaled(png.data(), png.size(), &d.w, &d.h);
        ASSERT_NE(d.pixels, nullptr);
        EXPECT_EQ(d.w, 2);
        EXPECT_EQ(d.At(1, 0), kBlueHalf);
        // Colour comes back untouched by alpha. Had it been multiplied by 4/255, the small values
        // 1, 2 and 3 would all have become 0.
        EXPECT_EQ(d.At(1, 1), PackRGBA(1, 2, 3, 4));
        int32_t w = 0, h = 0;
        EXPECT_TRUE(PNG_GetSize(png.data(), png.size(), &w, &h));
        EXPECT_EQ(h, 2);
        // Cut short: an error, never a read past the end.
        std::vector<uint8_t> cut(png.begin(), png.begin() + png.size() / 2);
        EXPECT_EQ(GR_DecodePNGUnscaled(cut.data(), cut.size(), &w, &h), nullptr);
        // The text is matched letter for letter, spelling included, so the decoder's message and
        // this string have to change together.
        EXPECT_NE(capture.error.m_text.find("ReadPNG :: a PNG error occured"), std::string::npos);
    }
    {
        const std::vector<GifColorType> colours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
        const std::vector<uint8_t> gif = MakeGIF(3, 1, {0, 1, 2}, colours, 2);
        Decoded d;
        // The last argument chooses what lies under a transparent pixel. With false, this test
        // looks at nothing but the alpha of that pixel; with true, further down, it also checks
        // the colour bytes.
        d.pixels = ReadGIF(gif.data(), gif.size(), &d.w, &d.h, false);
        ASSERT_NE(d.pixels, nullptr);
        EXPECT_EQ(d.At(0, 0), kRed);
        EXPECT_EQ(d.At(1, 0), PackRGBA(0, 255, 0));
        EXPECT_EQ(d.At(2, 0) >> 24, 0u);
        Decoded s;
        s.pixels = ReadGIF(gif.data(), gif.size(), &s.w, &s.h, true);
        ASSERT_NE(s.pixels, nullptr);
        EXPECT_EQ(s.At(2, 0), PackRGBA(0, 255, 0, 0));  // takes its opaque neighbour's colour
        // The same indices with no transparent one: index 2 keeps its own blue, so the colour fill
        // must leave opaque pixels alone even when it is asked for.
        const std::vector<uint8_t> opaque = MakeGIF(3, 1, {0, 1, 2}, colours, -1);
        Decoded o;
        o.pixels = ReadGIF(opaque.data(), opaque.size(), &o.w, &o.h, true);
        ASSERT_NE(o.pixels, nullptr);
        EXPECT_EQ(o.At(2, 0), PackRGBA(0, 0, 255));
        int32_t w = 0, h = 0;
        // Dropping eight bytes takes away more than the trailer, so the image data is incomplete
        // and the whole decode has to fail instead of returning part of a picture.
        std::vector<uint8_t> cut(gif.begin(), gif.begin() + gif.size() - 8);
        EXPECT_EQ(ReadGIF(cut.data(), cut.size(), &w, &h, true), nullptr);
    }
    {
        const uint8_t grey = 140;
        const std::vector<uint8_t> jpeg = MakeJPEG(8, 8, 1, &grey);
        Decoded d;
        d.pixels = ReadJPEG(jpeg.data(), jpeg.size(), &d.w, &d.h);
        ASSERT_NE(d.pixels, nullptr);
        const uint32_t p = d.At(3, 3);
        // JPEG stores no alpha, so the reader has to supply 255. The single grey channel is spread
        // over the colour bytes, which makes them equal; the level itself may drift by 2 because
        // the format is lossy.
        EXPECT_EQ(p >> 24, 255u);
        EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF);
        EXPECT_NEAR(double(p & 0xFF), 140.0, 2.0);
        int32_t w = 0, h = 0;
        EXPECT_TRUE(JPEG_GetSize(jpeg.data(), jpeg.size(), &w, &h));
        EXPECT_EQ(w, 8);
        // Opens with JPEG's start marker but continues with FF 00, which is no marker segment, so
        // the failure has to come from parsing beyond the first bytes.
        const uint8_t junk[] = {0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3};
        EXPECT_EQ(ReadJPEG(junk, sizeof junk, &w, &h), nullptr);
        EXPECT_NE(capture.error.m_text.find("ReadJPEG ::"), std::string::npos);
    }
}

TEST(TexturesDecode, RawImagesOfBothPixelKinds)
{
    ConsoleCapture capture;
    std::vector<uint8_t> px32(2 * 2 * 4, 0x11);
    // The third argument picks the pixel kind. Kind 0 has four bytes a pixel and becomes format 6;
    // kind 1, further down, has two bytes a pixel and becomes format 11.
    const std::vector<uint8_t> raw32 = Pack_RawImage(2, 2, 0, px32);
    int32_t w = 0, h = 0;
    GRTexture* t = GR_Texture_CreateFromBlob(raw32.data(), raw32.size(), &w, &h);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->format, 6u);
    EXPECT_EQ(w, 2);
    // Only the header is read: the texture keeps its own copy of the blob until first use.
    EXPECT_EQ(t->pixels, nullptr);
    ASSERT_TRUE(t->ownsBlob);
    EXPECT_NE(t->blob, raw32.data());
    int32_t dw = 0, dh = 0;
    uint32_t format = 0;
    // Starts as true so that the false expected below must have been written by the call.
    bool owned = true;
    const uint8_t* px = GR_Texture_DecodeBlob(t->blob, t->blobSize, true, &dw, &dh, &format, &owned);
    ASSERT_NE(px, nullptr);
    // Raw pixels are handed out without passing ownership, so `px` must not be freed here. It is
    // read before the texture, which owns the blob, is released.
    EXPECT_FALSE(owned);
    // Index 15 is the last of the 2 * 2 * 4 = 16 bytes, so the whole pixel area is reachable.
    EXPECT_EQ(px[15], 0x11);
    GR_Texture_FreeNative(t);
    const std::vector<uint8_t> raw16 = Pack_RawImage(3, 1, 1, {0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB});
    t = GR_Texture_CreateFromBlob(raw16.data(), raw16.size(), &w, &h);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->format, 11u);
    px = GR_Texture_DecodeBlob(t->blob, t->blobSize, true, &dw, &dh, &format, &owned);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(format, 11u);
    // Three pixels of two bytes make six, and index 5 is the last of them.
    EXPECT_EQ(px[5], 0xCB);
    GR_Texture_FreeNative(t);
    // Fewer pixel bytes than the header states.
    std::vector<uint8_t> shortRaw(raw32.begin(), raw32.end() - 1);
    // The blob now has 15 of the 16 pixel bytes its header calls for. This is refused at creation,
    // before any decode at first use.
    EXPECT_EQ(GR_Texture_CreateFromBlob(shortRaw.data(), shortRaw.size(), &w, &h), nullptr);
    EXPECT_NE(capture.error.m_text.find("RAW image"), std::string::npos);
}

// ---- images whose data cannot hold their declared size --------------------------------------------

// The allocator's peak of large blocks. Before a decoder bounded its work by its data,
// each image below cost a gigabyte or more; now none comes near this.
uint64_t PeakLargeBytes()
{
    // The peak is what matters: a decoder that took a huge buffer and gave it back before failing
    // would leave the current use looking small.
    uint64_t used = 0, freeBytes = 0, peak = 0;
    MemoryManager::GetHeapUsage(&used, &freeBytes, &peak);
    return peak;
}
// 256 MiB. A full 16384 x 16384 image at four bytes a pixel takes 1 GiB, so allocating even one
// such buffer goes well over the limit.
constexpr uint64_t kSmallPeak = uint64_t(256) << 20;

const std::vector<GifColorType> kGifColours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};

// About fifty bytes: a 16384 x 16384 logical screen holding one 1 x 1 image.
std::vector<uint8_t> TinyImageOnHugeScreenGIF()
{
    return MakeGIF(GifLayout{16384, 16384, 0, 0, 1, 1}, {1}, kGifColours, -1);
}

// Overwrites two bytes in place and never grows the vector, so at + 1 must already exist. 16384 is
// 0x4000 and is stored as 40 00, the byte order that both JPEG and PNG headers use.
void PutU16BigEndian(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

// A grey baseline JPEG whose frame says 16384 x 16384, cut a few bytes into its scan
// data; `eoi` ends it with an end-of-image marker.
std::vector<uint8_t> HugeFrameCutJPEG(bool eoi)
{
    const uint8_t grey = 90;
    std::vector<uint8_t> j = MakeJPEG(16, 16, 1, &grey);
    size_t cut = j.size();
    // Starts behind the two-byte start marker. The bound keeps i + 8 inside the data, the furthest
    // byte touched when the frame's width is patched at i + 7. The walk goes byte by byte and
    // relies on finding the frame header before the scan header.
    for (size_t i = 2; i + 8 < j.size(); ++i) {
        if (j[i] != 0xFF)
            continue;
        if (j[i + 1] == 0xC0) {  // frame header: length, precision, height, width
            PutU16BigEndian(j, i + 5, 16384);
            PutU16BigEndian(j, i + 7, 16384);
        } else if (j[i + 1] == 0xDA) {  // scan header, then the scan data
            // The scan header's length field counts itself but not the two marker bytes, hence i +
            // 2 + length. The extra 4 leaves a little real scan data: a header length of 8 gives a
            // cut at i + 14.
            cut = i + 2 + (size_t(j[i + 2]) << 8 | j[i + 3]) + 4;
            break;
        }
    }
    // If no scan header was found, `cut` is still the full size. The min stops resize from padding
    // the image with zeros when the cut falls beyond its end.
    j.resize(std::min(cut, j.size()));
    if (eoi) {
        j.push_back(0xFF);
        j.push_back(0xD9);
    }
    return j;
}

// A PNG whose header says 16384 x 16384 over the pixel data of a 1 x 1 image.
std::vector<uint8_t> HugeHeaderPNG()
{
    std::vector<uint8_t> png = MakePNG(1, 1, {kRed});
    // The 8-byte signature and the 25-byte IHDR chunk make 33 bytes, and the patches below write
    // up to index 32.
    if (png.size() < 33)
        return png;
    // IHDR: length at 8, type at 12, width and height (big-endian) at 16 and 20, CRC at 29.
    for (size_t at : {size_t(16), size_t(20)}) {
        // Each dimension takes four bytes. The upper two are cleared and the lower two become 40
        // 00, which gives 16384.
        png[at] = 0;
        png[at + 1] = 0;
        PutU16BigEndian(png, at + 2, 16384);
    }
    // The checksum covers the chunk type and its 13 data bytes, 17 in all starting at 12. If it
    // were not renewed, the PNG reader would reject the header as damaged and the size limit would
    // not be exercised.
    const uint32_t crc = uint32_t(crc32(0, png.data() + 12, 17));
    for (int i = 0; i < 4; ++i)
        png[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    return png;
}

// A "2zoq" image of 16384 x 16384 whose stream inflates to a few run operations while
// its header declares a gigabyte.
std::vector<uint8_t> HugeDeclared2zoq()
{
    std::vector<uint8_t> fioq = FioqHeader(16384, 16384);
    fioq.insert(fioq.end(), {0x5F, 0x5F, 0x7F, 0xFF});
    std::vector<uint8_t> z = Compress2zoq(fioq);
    z[11] = 0x40;  // 0x40000000 bytes declared, within five bytes a pixel
    // Clears the rest of the little-endian size, leaving exactly 0x40000000. Spread over 16384 *
    // 16384 = 268435456 pixels that is four bytes a pixel, a believable figure, so the refusal has
    // to come from what the stream really holds.
    z[8] = z[9] = z[10] = 0;
    return z;
}

TEST(TexturesDecodeBounds, HugeDeclaredSizesAreRefusedWithoutTheirMemory)
{
    ConsoleCapture capture;
    std::vector<uint8_t> hugeGifImage = TinyImageOnHugeScreenGIF();
    // The image descriptor (after the header, the four colours and the control block)
    // also claims the whole screen; its data holds one pixel.
    ASSERT_EQ(hugeGifImage[33], 0x2C);
    // Offset 33 is 6 header bytes, 7 of screen descriptor, 12 of colours and 8 of control block.
    // Width and height follow the separator at 38 and 40, low byte first, so 00 40 reads as 16384.
    // The assert above stops the patch from landing elsewhere if the builder's layout changes.
    hugeGifImage[38] = hugeGifImage[40] = 0;
    hugeGifImage[39] = hugeGifImage[41] = 0x40;
    std::vector<uint8_t> fioq = FioqHeader(16384, 16384);
    fioq.insert(fioq.end(), {0x7F, 0xFF});
    // The expected message names the reader that must refuse and its ground. The JPEGs fail on
    // running out of scan data, with or without an end marker, while the others fail because their
    // data is too small for the declared pixel count.
    const struct {
        const char* what;
        std::vector<uint8_t> image;
        const char* message;
    } cases[] = {
        {"JPEG cut in its scan", HugeFrameCutJPEG(false), "ReadJPEG :: Corrupt JPEG data: premature end of data segment"},
        {"JPEG cut, then closed", HugeFrameCutJPEG(true), "ReadJPEG :: Corrupt JPEG data: premature end of data segment"},
        {"PNG", HugeHeaderPNG(), "ReadPNG :: 16384 x 16384 image needs more than"},
        {"2zoq", HugeDeclared2zoq(), "QOI_Decode :: 16384 x 16384 image needs more than"},
        {"fioq", fioq, "QOI_Decode :: 16384 x 16384 image needs more than"},
        {"GIF image", hugeGifImage, "ReadGIF :: 16384 x 16384 image needs more than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a message left by an earlier case could satisfy the search for this one;
        // the fioq and 2zoq cases expect the same text.
        capture.error.m_text.clear();
        // The header alone may pass; the decode at first use refuses.
        int32_t w = 0, h = 0;
        uint32_t format = 0;
        bool owned = false;
        // One entry point serves all these kinds, so the bytes themselves decide which reader
        // runs.
        uint8_t* pixels = GR_Texture_DecodeBlob(c.image.data(), c.image.size(), true, &w, &h, &format, &owned);
        EXPECT_EQ(pixels, nullptr);
        if (pixels && owned)
            MEM_FREE(pixels);
        EXPECT_EQ(w, -1);
        EXPECT_NE(capture.error.m_text.find(c.message), std::string::npos) << capture.error.m_text;
    }
    // Checked once after the loop, as a peak covers all the cases together.
    EXPECT_LT(PeakLargeBytes(), kSmallPeak);
}

TEST(TexturesDecodeBounds, GifDecodesOnlyTheScreenItsFirstImageCovers)
{
    ConsoleCapture capture;
    {
        const std::vector<uint8_t> gif = TinyImageOnHugeScreenGIF();
        Decoded d;
        d.pixels = ReadGIF(gif.data(), gif.size(), &d.w, &d.h, true);
        ASSERT_NE(d.pixels, nullptr);
        // The result has the size of the image's visible part, not of the screen, and GIF_GetSize
        // has to report the same numbers without a full decode being asked for.
        EXPECT_EQ(d.w, 1);
        EXPECT_EQ(d.h, 1);
        EXPECT_EQ(d.At(0, 0), PackRGBA(0, 255, 0));
        int32_t w = 0, h = 0;
        EXPECT_TRUE(GIF_GetSize(gif.data(), gif.size(), &w, &h));
        EXPECT_EQ(w, 1);
        EXPECT_EQ(h, 1);
        EXPECT_LT(PeakLargeBytes(), kSmallPeak);
    }
    {
        // A 3 x 2 image at (2, 1) on a 4 x 4 screen: its left 2 x 2 lies on the screen.
        const std::vector<uint8_t> gif = MakeGIF(GifLayout{4, 4, 2, 1, 3, 2}, {0, 1, 2, 3, 0, 1}, kGifColours, -1);
        Decoded d;
        d.pixels = ReadGIF(gif.data(), gif.size(), &d.w, &d.h, false);
        ASSERT_NE(d.pixels, nullptr);
        // Columns 2 and 3 and rows 1 and 2 of the screen are covered, so the width is min(3, 4 -
        // 2) = 2 and the height min(2, 4 - 1) = 2. Of the index rows 0 1 2 and 3 0 1, the pixels 0
        // 1 and 3 0 remain, with the image's own corner at (0, 0).
        ASSERT_EQ(d.w, 2);
        ASSERT_EQ(d.h, 2);
        EXPECT_EQ(d.At(0, 0), kRed);
        EXPECT_EQ(d.At(1, 0), PackRGBA(0, 255, 0));
        EXPECT_EQ(d.At(0, 1), PackRGBA(9, 9, 9));
        EXPECT_EQ(d.At(1, 1), kRed);
        // Wholly off the screen: nothing to decode.
        const std::vector<uint8_t> off = MakeGIF(GifLayout{4, 4, 4, 0, 1, 1}, {0}, kGifColours, -1);
        // Left is 4 while the screen's columns run from 0 to 3, so no column overlaps. The size
        // query must agree with the decoder and refuse as well.
        int32_t w = 0, h = 0;
        EXPECT_EQ(ReadGIF(off.data(), off.size(), &w, &h, false), nullptr);
        EXPECT_FALSE(GIF_GetSize(off.data(), off.size(), &w, &h));
        EXPECT_NE(capture.error.m_text.find("does not lie on the 4 x 4 screen"), std::string::npos);
    }
    {
        // The rows below the screen are not read: a 4 x 2048 image on a 4 x 2
        // screen, cut half-way through its data, still gives its two rows.
        std::vector<uint8_t> indices(4 * 2048);
        // A fixed seed makes the same file on each run. Noise compresses badly, which keeps the
        // stream long enough for half of it to reach far beyond the first two rows.
        uint32_t seed = 7;
        for (uint8_t& i : indices) {
            seed = seed * 1103515245u + 12345u;
            // Takes higher bits because the low bits of this kind of generator repeat after a few
            // steps. The modulo keeps the index inside the four-colour palette.
            i = uint8_t((seed >> 16) % 4);
        }
        std::vector<uint8_t> gif = MakeGIF(GifLayout{4, 2, 0, 0, 4, 2048}, indices, kGifColours, -1);
        // The two visible rows need 8 of the 8192 indices. A reader that insisted on the whole
        // image would run into the missing half and fail.
        gif.resize(gif.size() / 2);
        Decoded d;
        d.pixels = ReadGIF(gif.data(), gif.size(), &d.w, &d.h, false);
        ASSERT_NE(d.pixels, nullptr) << capture.error.m_text;
        ASSERT_EQ(d.w, 4);
        ASSERT_EQ(d.h, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                const GifColorType& c = kGifColours[indices[size_t(y) * 4 + x]];
                EXPECT_EQ(d.At(x, y), PackRGBA(c.Red, c.Green, c.Blue)) << x << "," << y;
            }
    }
    {
        // Interlaced rows arrive pass by pass and land on their own rows.
        std::vector<uint8_t> indices(2 * 11);
        // With two pixels a row, i / 2 is the row number, so row y has colour y % 4. Rows left in
        // storage order would show up: the second stored row is row 8, colour 0, where row 1 needs
        // colour 1.
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = uint8_t((i / 2) % 4);
        const std::vector<uint8_t> gif = MakeGIF(GifLayout{2, 11, 0, 0, 2, 11, true}, indices, kGifColours, -1);
        Decoded d;
        d.pixels = ReadGIF(gif.data(), gif.size(), &d.w, &d.h, false);
        ASSERT_NE(d.pixels, nullptr);
        ASSERT_EQ(d.h, 11);
        for (int y = 0; y < 11; ++y) {
            const GifColorType& c = kGifColours[size_t(y % 4)];
            EXPECT_EQ(d.At(1, y), PackRGBA(c.Red, c.Green, c.Blue)) << y;
        }
    }
}

TEST(TexturesDecodeBounds, CompressedPagesInflateWithinTheirDeclaredSize)
{
    ConsoleCapture capture;
    // 256 x 256 pixels of four bytes each: the inflated stream outgrows any first guess.
    std::vector<uint8_t> fioq = FioqHeader(256, 256);
    // Each pixel is written out in full as four bytes, 262144 in all besides the header. The
    // colour depends on x and y, so a misplaced or lost stretch of the stream changes the pixels
    // checked below.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            fioq.insert(fioq.end(), {0xFE, uint8_t(x), uint8_t(y), uint8_t(x ^ y)});
    std::vector<uint8_t> z = Compress2zoq(fioq);
    Decoded d;
    d.pixels = QOI_Decode(z.data(), z.size(), &d.w, &d.h);
    ASSERT_NE(d.pixels, nullptr);
    EXPECT_EQ(d.At(255, 200), PackRGBA(255, 200, 255 ^ 200));
    EXPECT_EQ(d.At(3, 255), PackRGBA(3, 255, 3 ^ 255));
    // One byte less declared than the stream holds: refused.
    const uint32_t shortBy1 = uint32_t(fioq.size() - 1);
    // Writes the size low byte first into bytes 8 to 11, over the one Compress2zoq stored.
    for (int i = 0; i < 4; ++i)
        z[8 + size_t(i)] = uint8_t(shortBy1 >> (8 * i));
    int32_t w = 0, h = 0;
    EXPECT_EQ(QOI_Decode(z.data(), z.size(), &w, &h), nullptr);
    EXPECT_NE(capture.error.m_text.find("bzip2 error -8"), std::string::npos);  // BZ_OUTBUFF_FULL
}

TEST(TexturesDecodeBounds, JpegThatOnlyLacksItsEndMarkerStillDecodes)
{
    const uint8_t white[3] = {255, 255, 255};
    std::vector<uint8_t> jpeg = MakeJPEG(24, 24, 3, white);
    // Makes sure the two bytes removed next are the end marker and no scan data. That is the
    // difference from a JPEG cut inside its scan, which the reader refuses.
    ASSERT_EQ(jpeg[jpeg.size() - 1], 0xD9);
    jpeg.resize(jpeg.size() - 2);
    Decoded d;
    d.pixels = ReadJPEG(jpeg.data(), jpeg.size(), &d.w, &d.h);
    ASSERT_NE(d.pixels, nullptr);
    EXPECT_EQ(d.h, 24);
    // The bottom right pixel belongs to the last block of the scan, so the picture was decoded to
    // its end. The tolerance allows for lossy coding.
    EXPECT_NEAR(double(d.At(23, 23) & 0xFF), 255.0, 3.0);
    // Neither a JPEG nor any other kind: no texture.
    ConsoleCapture capture;
    // 'B' and 'M' are 42 and 4D in hex: the message quotes the first four bytes of the blob it
    // could not recognise.
    const uint8_t junk[] = {'B', 'M', 0, 0, 1, 2, 3, 4};
    int32_t w = 0, h = 0;
    EXPECT_EQ(GR_Texture_CreateFromBlob(junk, sizeof junk, &w, &h), nullptr);
    EXPECT_NE(capture.error.m_text.find("unknown image kind 42 4D 00 00"), std::string::npos);
}

// ---- the table ----------------------------------------------------------------------------------

struct TextureTableTest : LoaderFixture {
    void SetUp() override
    {
        LoaderFixture::SetUp();
        // The table is global state, so it is emptied before and after each test. The first test
        // below relies on this when it expects the ids 0 and 1.
        GR_Texture_ClearTable();
        GR_Texture_RegisterChunkReaders();
    }
    void TearDown() override
    {
        GR_Texture_ClearTable();
        EmbeddedImage_Clear();
        LoaderFixture::TearDown();
    }
};

TEST_F(TextureTableTest, FreedRunTimeSlotsAreReusedAndDataPagesKeepTheirSlot)
{
    const uint32_t white = 0xFFFFFFFF;
    const int32_t a = GR_Texture_Create(1, 1, &white, 4, 6);
    const int32_t b = GR_Texture_Create(1, 1, &white, 4, 6);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    GR_Texture_Free(a);
    EXPECT_FALSE(g_Render.textures.table[a]->inUse);
    EXPECT_EQ(GR_Texture_Get(a), nullptr);
    // The free slot is taken again before the table grows; otherwise this id would be 2.
    EXPECT_EQ(GR_Texture_Create(1, 1, &white, 4, 6), a);

    // The page number decides what freeing means. A page of the data file loses its texture but
    // keeps its slot, because page entries refer to it by id and the page can be loaded again into
    // the same slot.
    g_Render.textures.table[b]->pageNumber = 0;  // as if it came from the data file
    GR_Texture_Free(b);
    EXPECT_TRUE(g_Render.textures.table[b]->inUse);
    EXPECT_EQ(g_Render.textures.table[b]->texture, nullptr);
    // Ids outside the table, on either side, yield 1.0 instead of an error, so a caller can still
    // use the result as a factor.
    EXPECT_EQ(GR_Texture_GetUVWidth(-1), 1.0f);
    EXPECT_EQ(GR_Texture_GetUVWidth(99), 1.0f);
}

TEST_F(TextureTableTest, LengthThatIsNotRawPixelsIsDecodedAsAnImage)
{
    const std::vector<uint8_t> png = MakePNG(3, 2, std::vector<uint32_t>(6, kRed));
    // The length tells the two kinds of input apart. Raw pixels would take 3 * 2 * 4 = 24 bytes,
    // and the PNG is longer than that, so its bytes are kept as a blob and decoded later.
    const int32_t id = GR_Texture_Create(3, 2, png.data(), png.size(), 6);
    ASSERT_GE(id, 0);
    CTexture* t = GR_Texture_Get(id);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->texture, nullptr);
    EXPECT_EQ(t->texture->width, 3);
    Decoded d;
    uint32_t format = 0;
    bool owned = false;
    d.pixels = GR_Texture_DecodeBlob(t->texture->blob, t->texture->blobSize, true, &d.w, &d.h, &format, &owned);
    ASSERT_NE(d.pixels, nullptr);
    // Decoding a PNG makes a new buffer that belongs to the caller, unlike the raw case, and `d`
    // releases it.
    ASSERT_TRUE(owned);
    EXPECT_EQ(d.At(2, 1), kRed);
}

TEST_F(TextureTableTest, BorrowedFallbackIsNeverFreedThroughTheBorrower)
{
    const uint32_t white = 0xFFFFFFFF;
    const int32_t fallback = GR_Texture_Create(1, 1, &white, 4, 6);
    // An entry whose page cannot be loaded (kept outside the data file).
    const int32_t id = GR_Texture_CreateFromPage(nullptr, 0, 0);
    // A page number makes the entry count as one from the data file, but no such page is loaded
    // here. GR_Texture_Get tries it and returns null instead of an entry without a texture.
    g_Render.textures.table[id]->pageNumber = 5;
    EXPECT_EQ(GR_Texture_Get(id), nullptr);
    // The entry borrows the fallback's texture while its own page is missing.
    GRTexture* shared = g_Render.textures.table[fallback]->texture;
    g_Render.textures.table[id]->texture = shared;
    // This flag is what makes the free below merely detach the pointer. Without it, the texture
    // would be destroyed while the fallback's entry still pointed to it.
    g_Render.textures.table[id]->borrowed = true;
    GR_Texture_Free(id);
    EXPECT_EQ(g_Render.textures.table[fallback]->texture, shared);
    EXPECT_EQ(g_Render.textures.table[id]->texture, nullptr);
    EXPECT_EQ(GR_Texture_GetNative(fallback), shared);
}

TEST_F(TextureTableTest, DataFileWithTinyImagesOnHugeScreensLoadsSmall)
{
    PackGame g;
    g.header.projectName = "TinyGifPages";
    g.link = {{"txs_Script_first"}};
    for (int i = 0; i < 2; ++i) {
        PackTexturePage p;
        p.kind = PackImageKind::Gif;
        p.image = TinyImageOnHugeScreenGIF();
        g.texturePages.push_back(std::move(p));
    }
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    ASSERT_TRUE(LoadPasses(file)) << errors.m_text;
    // pageMap translates a page's position in the data file to its id in the texture table.
    ASSERT_EQ(g_Render.textures.pageMap.size(), 2u);
    for (int32_t id : g_Render.textures.pageMap) {
        CTexture* t = GR_Texture_Get(id);
        ASSERT_NE(t, nullptr);
        ASSERT_NE(t->texture, nullptr);
        // The entry takes its size from the part of the image that lies on the screen; the 16384
        // of the logical screen must not reach the table.
        EXPECT_EQ(t->width, 1);
        EXPECT_EQ(t->texture->height, 1);
    }
    EXPECT_LT(PeakLargeBytes(), kSmallPeak);
}

// Builds a data file with six embedded pages and one external page. expectedTopLeft receives
// colours for the embedded ones alone, so its length is 6 while the loaded game has 7 pages.
std::vector<uint8_t> GameWithEveryPageKind(std::vector<uint32_t>* expectedTopLeft)
{
    PackGame g;
    g.header.projectName = "TexturePages";
    g.link = {{"txs_Script_first"}};
    // Adds a page and its expected colour together, so that both lists share an index. The tests
    // use fixed positions: 2 is the plain fioq page, 5 the JPEG and 6 the external one, so the
    // order of the calls below matters.
    auto add = [&](PackImageKind kind, std::vector<uint8_t> image, uint32_t topLeft) {
        PackTexturePage p;
        p.kind = kind;
        p.image = std::move(image);
        p.mipLevels = 0;
        g.texturePages.push_back(std::move(p));
        expectedTopLeft->push_back(topLeft);
    };
    std::vector<uint8_t> raw(4 * 2 * 4);
    for (size_t i = 0; i < raw.size(); i += 4) {
        raw[i] = 0;
        raw[i + 1] = 200;
        raw[i + 2] = 0;
        raw[i + 3] = 255;
    }
    add(PackImageKind::Raw, Pack_RawImage(4, 2, 0, raw), PackRGBA(0, 200, 0));
    add(PackImageKind::Png, MakePNG(4, 2, std::vector<uint32_t>(8, kBlueHalf)), kBlueHalf);
    add(PackImageKind::Qoi, MakeFioq(), kRed);
    add(PackImageKind::QoiBzip2, Compress2zoq(MakeFioq()), kRed);
    const std::vector<GifColorType> colours = {{255, 255, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    add(PackImageKind::Gif, MakeGIF(4, 2, std::vector<uint8_t>(8, 0), colours, -1), PackRGBA(255, 255, 0));
    const uint8_t white[3] = {255, 255, 255};
    add(PackImageKind::Jpeg, MakeJPEG(16, 8, 3, white), PackRGBA(255, 255, 255));
    PackTexturePage external;
    external.external = true;
    external.width = 256;
    external.height = 128;
    external.groupIndex = 3;
    g.texturePages.push_back(external);
    // One entry for each of the seven pages, with the entry's index equal to its page. The tests
    // rely on this when they take entry 2 for page 2.
    for (int16_t page = 0; page < 7; ++page) {
        PackTPageEntry e;
        e.sourceWidth = e.targetWidth = e.boundingWidth = 4;
        e.sourceHeight = e.targetHeight = e.boundingHeight = 2;
        e.page = page;
        g.texturePageEntries.push_back(e);
    }
    PackTPageEntry stray;
    // Pages run from 0 to 6, so 40 names none. This entry comes eighth, at index 7.
    stray.page = 40;
    g.texturePageEntries.push_back(stray);
    std::vector<uint8_t> file;
    std::string error;
    // EXPECT is needed here because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    return file;
}

// A page's GPU texture read back as packed RGBA pixels.
uint32_t GpuTopLeft(CTexture* t)
{
    // EnsureGPU has to run before `gpu` is read, since a page has no GPU copy until its first use.
    // The 0 returned on failure cannot pass for a real result, as all the expected colours have a
    // non-zero alpha.
    if (!t || !t->texture || !GR_Texture_EnsureGPU(t->texture, true, -1))
        return 0;
    const std::vector<uint8_t> bytes = ReadGpuTexture(t->texture->gpu->texture);
    uint32_t p = 0;
    if (bytes.size() >= 4)
        memcpy(&p, bytes.data(), 4);
    return p;
}

class TexturePagesOnDevice : public DisplayTest {
protected:
    void SetUp() override
    {
        // Settings, game and chunk loaders left by an earlier test are reset before the base
        // set-up, because graphics start-up is what registers the texture readers these tests load
        // with.
        LaunchSettings_Reset();
        RunnerUnloadGame();
        Form_ResetChunkLoaders();
        DisplayTest::SetUp();
    }
    void TearDown() override
    {
        // Emptied before the base tear-down, as the entries may still hold GPU textures made on
        // its display.
        GR_Texture_ClearTable();
        DisplayTest::TearDown();
        RunnerUnloadGame();
        Form_ResetChunkLoaders();
    }
};

TEST_F(TexturePagesOnDevice, EveryImageKindIsUploadedAndReadBack)
{
    std::vector<uint32_t> expected;
    const std::vector<uint8_t> file = GameWithEveryPageKind(&expected);
    // Graphics start-up registered the texture readers; the white page already exists.
    const int32_t firstId = g_Render.textures.count;
    ASSERT_TRUE(Code_Load(file.data(), uint32_t(file.size())));
    ASSERT_TRUE(LoadGameChunks(file.data(), uint32_t(file.size()))) << capture.error.m_text;
    ASSERT_EQ(g_Render.textures.pageMap.size(), 7u);
    for (size_t page = 0; page < expected.size(); ++page) {
        const int32_t id = g_Render.textures.pageMap[page];
        // Pages are appended in file order behind the entries that already exist, so page 3 gets
        // firstId + 3.
        EXPECT_EQ(id, firstId + int32_t(page));
        CTexture* t = GR_Texture_Get(id);
        ASSERT_NE(t, nullptr) << page;
        EXPECT_EQ(t->pageNumber, int32_t(page));
        ASSERT_NE(t->texture, nullptr) << page;
        // Pages point into the loaded file and are not decoded before their first use.
        EXPECT_FALSE(t->texture->ownsBlob) << page;
        EXPECT_EQ(t->texture->gpu, nullptr) << page;
        // Triggers the decode and the upload, so the checks that nothing has been decoded yet have
        // to stand above it.
        const uint32_t got = GpuTopLeft(t);
        if (page == 5) {  // JPEG: lossy
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(double((got >> (8 * c)) & 0xFF), 255.0, 3.0);
        } else {
            EXPECT_EQ(got, expected[page]) << "page " << page;
        }
        // A texel is one over the texture's width: 0.25 for the pages 4 wide and 0.0625 for the
        // JPEG, which is 16 wide.
        EXPECT_FLOAT_EQ(t->texelWidth, 1.0f / float(t->texture->width));
    }
    CTexture* jpeg = GR_Texture_Get(g_Render.textures.pageMap[5]);
    EXPECT_EQ(jpeg->width, 16);
    // The external page: stated size, no texture yet, and it is not ready.
    CTexture* ext = GR_Texture_GetLoaded(g_Render.textures.pageMap[6]);
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->texture, nullptr);
    EXPECT_EQ(ext->width, 256);
    EXPECT_EQ(ext->height, 128);
    EXPECT_FLOAT_EQ(ext->texelWidth, 1.0f / 256);
    EXPECT_EQ(ext->indexInGroup, 3);
    EXPECT_FALSE(GR_Texture_EnsureLoaded(g_Render.textures.pageMap[6], false, true, true, true));
    // Page entries now name texture ids; the stray one names no texture.
    ASSERT_EQ(g_TPageEntries.size(), 8u);
    // The file stored page number 2 here. Loading replaced it with the table id, so a page entry
    // can be drawn without going through pageMap.
    EXPECT_EQ(g_TPageEntries[2].entry.texturePage, g_Render.textures.pageMap[2]);
    EXPECT_EQ(g_TPageEntries[7].entry.texturePage, TPAGE_NO_TEXTURE);
    EXPECT_NE(capture.error.m_text.find("what!!!!"), std::string::npos);
}

TEST_F(TexturePagesOnDevice, FreedDataPageLoadsAgainAndDraws)
{
    std::vector<uint32_t> expected;
    const std::vector<uint8_t> file = GameWithEveryPageKind(&expected);
    ASSERT_TRUE(Code_Load(file.data(), uint32_t(file.size())));
    ASSERT_TRUE(LoadGameChunks(file.data(), uint32_t(file.size())));
    const int32_t id = g_Render.textures.pageMap[2];
    GR_Texture_Free(id);
    EXPECT_TRUE(g_Render.textures.table[id]->inUse);
    EXPECT_EQ(g_Render.textures.table[id]->texture, nullptr);
    // Asking for the freed page brings its texture back from the loaded data under the same id.
    // The file's bytes must therefore outlive the load.
    CTexture* t = GR_Texture_Get(id);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(GpuTopLeft(t), kRed);

    // The reference quad of its page entry, at 2x scale, lands where the entry says.
    ASSERT_TRUE(Start_Frame());
    GR_Clear(PackRGBA(0, 0, 0), 1.0f, 3);
    TPageEntry* entry = &g_TPageEntries[2].entry;
    ASSERT_TRUE(GR_Texture_Draw(entry, 0, 0, 10, 20, 2, 2, 0, 0xFFFFFF, 1.0f));
    GR_D3D_FrameEnd();
    const std::vector<uint32_t> frame = ReadFrame();
    ASSERT_FALSE(frame.empty());
    auto px = [&](int x, int y) { return frame[size_t(y) * kWidth + x]; };
    EXPECT_EQ(px(11, 21), kRed);           // row 0 of the page
    EXPECT_EQ(px(16, 21), kRed);
    EXPECT_EQ(px(9, 21), PackRGBA(0, 0, 0));
    EXPECT_EQ(px(18, 21), PackRGBA(0, 0, 0));
    EXPECT_EQ(px(19, 25) & 0xFFFFFF, 0u);  // outside the 8 x 4 quad
}

TEST_F(TexturePagesOnDevice, PageEntryQuadsShareOneSetup)
{
    std::vector<uint32_t> expected;
    const std::vector<uint8_t> file = GameWithEveryPageKind(&expected);
    ASSERT_TRUE(Code_Load(file.data(), uint32_t(file.size())));
    ASSERT_TRUE(LoadGameChunks(file.data(), uint32_t(file.size())));
    TPageEntry* entry = &g_TPageEntries[2].entry;
    const CTexture* t = GR_Texture_Get(entry->texturePage);
    ASSERT_NE(t, nullptr);

    GR_TexturedQuad quad;
    // Without an entry the set-up reports failure instead of filling the quad.
    EXPECT_FALSE(GR_Texture_SetupQuad(nullptr, 0xFFFFFF, 1.0f, &quad));
    // An alpha of 0.5 is 127.5 out of 255 and is cut down to 127, which gives the 0x7F expected in
    // all four colours in place of 0xAA.
    ASSERT_TRUE(GR_Texture_SetupQuad(entry, 0xAA112233u, 0.5f, &quad));
    EXPECT_EQ(quad.texture, t->texture);
    const float left = float(entry->sourceX) * t->texelWidth, top = float(entry->sourceY) * t->texelHeight;
    const float right = float(entry->sourceX + entry->sourceWidth) * t->texelWidth;
    const float bottom = float(entry->sourceY + entry->sourceHeight) * t->texelHeight;
    // Corners run clockwise from the top left, the same order in which GR_Texture_DrawPos takes
    // its points below.
    const float uv[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(quad.uv[c][0], uv[c][0]) << c;
        EXPECT_FLOAT_EQ(quad.uv[c][1], uv[c][1]) << c;
        EXPECT_EQ(quad.colours[c], 0x7F112233u) << c;  // the alpha replaces the colour's top byte
    }

    // The reference quad and the same corners given freely draw the same pixels.
    auto draw = [&](bool freeCorners) {
        EXPECT_TRUE(Start_Frame());
        GR_Clear(PackRGBA(0, 0, 0), 1.0f, 3);
        // The points match the other branch: 10 + 4 * 2 = 18 on the right and 20 + 2 * 2 = 24 at
        // the bottom.
        if (freeCorners)
            EXPECT_TRUE(GR_Texture_DrawPos(entry, 10, 20, 18, 20, 18, 24, 10, 24, 0xFFFFFF, 1.0f));
        else
            EXPECT_TRUE(GR_Texture_Draw(entry, 0, 0, 10, 20, 2, 2, 0, 0xFFFFFF, 1.0f));
        GR_D3D_FrameEnd();
        return ReadFrame();
    };
    const std::vector<uint32_t> reference = draw(false);
    ASSERT_FALSE(reference.empty());
    // Proves that the quad was drawn at all; two black frames would also compare equal in the next
    // check.
    EXPECT_EQ(reference[size_t(21) * kWidth + 11], kRed);
    EXPECT_EQ(draw(true), reference);
}

}  // namespace
