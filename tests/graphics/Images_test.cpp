// Image decoding around the decoders: halving under the texture scale, decode jobs on the
// workers, the embedded images, blobs of no known kind; the bitmaps; colour arithmetic.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "ConsoleCapture.h"
#include "ImageFixtures.h"
#include "data/TexturePages.h"
#include "platform/JobManager.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Bitmap.h"
#include "render/Graphics_BitmapLoader.h"
#include "render/Graphics_Colour.h"
#include "render/Graphics_ColourHSV.h"
#include "render/Graphics_ColourRGB.h"
#include "render/Graphics_EmbeddedImages.h"
#include "render/Graphics_ImageJobs.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Render_State.h"

namespace {

// Reads one packed pixel, with w as the row length in pixels: at w = 4, (3, 1) is pixel 7, byte
// 28. Copying the bytes avoids any alignment demand on the buffer.
uint32_t ImagesTest_At(const uint8_t* pixels, int32_t w, int32_t x, int32_t y)
{
    uint32_t p;
    memcpy(&p, pixels + (size_t(y) * size_t(w) + size_t(x)) * 4, 4);
    return p;
}

// Sets the global texture scale for a scope. It goes back to 1, not to the earlier value, so an
// inner guard would cancel an outer one.
struct ScaleGuard {
    explicit ScaleGuard(int32_t scale) { g_Render.textures.globalScale = scale; }
    ~ScaleGuard() { g_Render.textures.globalScale = 1; }
};

}  // namespace

// Checks both the size and the averaged pixels at each scale, then an image too flat to halve and
// a truncated one.
TEST(ImageDecode, PngIsHalvedWhileTheTextureScaleAllows)
{
    ConsoleCapture capture;
    // 8 x 4: columns alternate 0 and 100 in red, rows alternate 0 and 40 in green.
    std::vector<uint32_t> px(32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            px[size_t(y) * 8 + size_t(x)] = ImageFixture_RGBA(x % 2 ? 100 : 0, y % 2 ? 40 : 0, 7, 255);
    const std::vector<uint8_t> png = MakePNG(8, 4, px);
    // Each halving needs both sides to be at least 2: 8 x 4 becomes 4 x 2, then 2 x 1, where it
    // stops. Scale 8 therefore gives the same size as scale 4, and the last row shows the scale
    // being ignored when scaling isn't asked for.
    const struct {
        int32_t scale;
        bool scaled;
        int32_t w, h;
    } cases[] = {{1, true, 8, 4}, {2, true, 4, 2}, {4, true, 2, 1}, {8, true, 2, 1}, {4, false, 8, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        ScaleGuard scale(c.scale);
        int32_t w = 0, h = 0;
        uint8_t* pixels = GR_DecodePNG(png.data(), png.size(), &w, &h, c.scaled);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        // At full width the columns still alternate, so the mean only holds after a halving. A
        // second halving averages equal pixels and keeps the same colour.
        if (w < 8) {  // each 2 x 2 mean: red 50, green 20
            EXPECT_EQ(ImagesTest_At(pixels, w, w - 1, h - 1), ImageFixture_RGBA(50, 20, 7, 255));
        }
        MEM_FREE(pixels);
        // The size calculated without decoding must agree with what the decoder returned.
        int32_t sw = 8, sh = 4;
        if (c.scaled)
            GR_Texture_ScaledSize(&sw, &sh);
        EXPECT_EQ(sw, c.w);
    }
    // A 3 x 1 image is never halved.
    ScaleGuard scale(4);
    const std::vector<uint8_t> strip = MakePNG(3, 1, {1, 2, 3});
    int32_t w = 0, h = 0;
    uint8_t* pixels = GR_DecodePNG(strip.data(), strip.size(), &w, &h, true);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 1);
    MEM_FREE(pixels);
    // Twenty bytes end inside the PNG header, after the width but before the height; the decoder
    // returns null and sets the width to -1.
    EXPECT_EQ(GR_DecodePNG(strip.data(), 20, &w, &h, true), nullptr);
    EXPECT_EQ(w, -1);
}

TEST(ImageDecode, ThePackersFioqEncoderRoundTripsThroughTheDecoder)
{
    // Runs (short and long), index hits, small and large steps, alpha changes.
    const int32_t w = 97, h = 91;
    std::vector<uint8_t> px(size_t(w) * h * 4);
    // A fixed seed makes the same picture on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Of the eight kinds, 0 to 2 repeat the previous pixel, 3 and 4 step away from it and the
        // rest take fresh bits. The first pixel has no predecessor, so it always takes the last
        // branch.
        const uint32_t kind = (seed >> 16) % 8;
        uint8_t* p = &px[i * 4];
        if (i > 0 && kind < 3) {
            memcpy(p, p - 4, 4);
        } else if (i > 0 && kind < 5) {
            for (int c = 0; c < 4; ++c)
                p[c] = uint8_t(p[c - 4] + int((seed >> (4 + c * 3)) % 5) - 2);
        } else {
            for (int c = 0; c < 4; ++c)
                p[c] = uint8_t(seed >> (c * 8));
        }
        // Overrides whatever was drawn for pixels 300 to 8599, which lie within the 8827 of the
        // picture.
        if (i >= 300 && i < 300 + 8300)
            memcpy(p, "\x10\x20\x30\x40", 4);  // a run longer than one operation holds
    }
    const std::vector<uint8_t> fioq = Pack_EncodeFioq(px.data(), w, h);
    // The same decoder must accept the plain form and the further compressed one, and give back
    // every byte.
    for (const std::vector<uint8_t>& image : {fioq, Pack_Compress2zoq(fioq)}) {
        int32_t dw = 0, dh = 0;
        uint8_t* decoded = QOI_Decode(image.data(), image.size(), &dw, &dh);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(dw, w);
        EXPECT_EQ(dh, h);
        EXPECT_EQ(memcmp(decoded, px.data(), px.size()), 0);
        MEM_FREE(decoded);
    }
}

TEST(ImageDecode, BlobsOfNoKnownKindGiveNoTextureAndUnreadableHeadersAreNotLoaded)
{
    ConsoleCapture capture;
    int32_t w = 0, h = 0;
    // Starts with the letters BM, yet those two alone must not make it a known kind.
    const uint8_t text[] = {'B', 'M', 'x', 'y', 0, 0, 0, 0};
    EXPECT_EQ(TexturePage_ImageKind(text, sizeof text), TextureImageKind::None);
    EXPECT_EQ(GR_Texture_CreateFromBlob(text, sizeof text, &w, &h), nullptr);
    EXPECT_EQ(w, -1);
    EXPECT_NE(capture.error.m_text.find("unknown image kind"), std::string::npos);
    // A JPEG start whose header cannot be read: no texture at all, rather than a 1 x 1 one.
    const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3};
    // The kind is told from the leading bytes alone, so the failure only comes when the header is
    // read.
    EXPECT_EQ(TexturePage_ImageKind(jpeg, sizeof jpeg), TextureImageKind::Jpeg);
    EXPECT_EQ(GR_Texture_CreateFromBlob(jpeg, sizeof jpeg, &w, &h), nullptr);
    EXPECT_NE(capture.error.m_text.find("an error occured"), std::string::npos);
}

// Walks the embedded table and checks that loaded textures point into it rather than owning
// copies, so freeing a texture must leave the table's bytes alone.
TEST(ImageDecode, TheEmbeddedImagesDecodeAndStayInTheProgram)
{
    ConsoleCapture capture;
    ASSERT_EQ(EmbeddedImage_Count(), 17);
    for (int32_t n = 0; n < 17; ++n) {
        SCOPED_TRACE(n);
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        ASSERT_TRUE(EmbeddedImage_Get(n, &data, &size));
        EXPECT_TRUE(EmbeddedImage_Contains(data));
        // The last byte still belongs to the table, which catches a range that ends one short.
        EXPECT_TRUE(EmbeddedImage_Contains(data + size - 1));
        // The fixed sizes are four bytes a pixel plus 16: 64 x 64 x 4 + 16 = 16400 and 256 x 128 x
        // 4 + 16 = 131088. Image 16 has no fixed size, so it is compared with itself.
        EXPECT_EQ(size, n < 15 ? 16400u : n == 15 ? 131088u : size);
        GRTexture* t = GR_EmbeddedImage_Load(n);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->blob, data);  // not copied
        EXPECT_FALSE(t->ownsBlob);
        EXPECT_EQ(t->width, n == 15 ? 256 : 64);
        EXPECT_EQ(t->height, n == 15 ? 128 : 64);
        int32_t w = 0, h = 0;
        uint32_t format = 0;
        // Tells who must free the pixels: when it stays false they lie inside the blob and must
        // not go to MEM_FREE.
        bool owned = false;
        uint8_t* pixels = GR_Texture_DecodeBlob(data, size, true, &w, &h, &format, &owned);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(format, 6u);
        EXPECT_EQ(owned, n == 16);  // the PNG is decoded; "RAW " pixels are the blob's own
        if (owned)
            MEM_FREE(pixels);
        GR_Texture_FreeNative(t);  // must not free the program's bytes
    }
    EXPECT_EQ(GR_EmbeddedImage_Load(17), nullptr);
    EXPECT_EQ(GR_EmbeddedImage_Load(-1), nullptr);
    int on = 0;
    EXPECT_FALSE(EmbeddedImage_Contains(&on));
    // A table whose entries leave it is refused.
    std::vector<uint8_t> bad = {1, 0, 0, 0, 100, 0, 0, 0, 12, 0, 0, 0};
    EXPECT_FALSE(EmbeddedImage_InitTable(bad.data(), bad.size()));
    EXPECT_EQ(EmbeddedImage_Count(), 17);  // the program's own table comes back
}

namespace {

// Filled by a worker through the address passed as the job's user value, so it must outlive the
// job. Only done is atomic; the plain fields may be read once it is set.
struct JobResult {
    std::atomic<int32_t> done{0};
    int32_t w = 0, h = 0;
    uint32_t first = 0;
    bool flag = false;
};

// Takes over the pixels and frees them after keeping the first one. A failed decode brings none,
// but its sizes are still recorded.
void ImagesTest_Callback(uint8_t* pixels, int32_t w, int32_t h, uint64_t user, bool flag)
{
    JobResult* r = reinterpret_cast<JobResult*>(user);
    r->w = w;
    r->h = h;
    r->flag = flag;
    if (pixels) {
        memcpy(&r->first, pixels, 4);
        MEM_FREE(pixels);
    }
    // Stored last, so a thread that sees done set also sees the fields written above.
    r->done.store(1);
}

// Polls for about two seconds at least, then gives up so that a lost job fails the test instead of
// hanging it. The final load still counts a job that ended during the last sleep.
bool ImagesTest_Wait(const JobResult& r)
{
    for (int i = 0; i < 2000 && !r.done.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return r.done.load() != 0;
}

}  // namespace

// Runs real decodes through a temporary job manager put in the global's place, since the queue
// functions take none as an argument.
TEST(ImageDecode, JobsDecodeOnTheWorkersAndAFailureAnswersMinusOne)
{
    ConsoleCapture capture;
    JobManager jobs;
    jobs.Init(4);
    jobs.StartWorkers();
    JobManager* previous = g_pJobManager;
    g_pJobManager = &jobs;
    const std::vector<uint8_t> png = MakePNG(4, 2, std::vector<uint32_t>(8, ImageFixture_RGBA(9, 8, 7, 255)));
    const std::vector<uint8_t> fioq = MakeFioq();
    // One result for each job, because several run at the same time.
    JobResult good, halved, qoi, broken, cut;
    {
        // Both waits stay inside this scope: the scale is global, and leaving early could put it
        // back to 1 before a worker reads it. At scale 2 the 4 x 2 image stays whole without the
        // flag and becomes 2 x 1 with it.
        ScaleGuard scale(2);
        ASSERT_TRUE(Image_QueueDecodePNG(png.data(), png.size(), ImagesTest_Callback, uint64_t(&good), -1, false));
        ASSERT_TRUE(ImagesTest_Wait(good));
        ASSERT_TRUE(Image_QueueDecodePNG(png.data(), png.size(), ImagesTest_Callback, uint64_t(&halved), -1, true));
        ASSERT_TRUE(ImagesTest_Wait(halved));
    }
    // Scaling is allowed here, but the scale is 1 again, so the width stays 4. The flag itself
    // must come back to the callback.
    ASSERT_TRUE(Image_QueueDecodeQOI(fioq.data(), fioq.size(), ImagesTest_Callback, uint64_t(&qoi), -1, true));
    // Only a GIF signature with nothing after it: the job is accepted, and the failure shows later
    // in the callback as -1 sizes.
    const uint8_t junk[] = {'G', 'I', 'F', '8', '9', 'a'};
    ASSERT_TRUE(Image_QueueDecodeGIF(junk, sizeof junk, ImagesTest_Callback, uint64_t(&broken), -1, false));
    ASSERT_TRUE(Image_QueueDecodeJPEG(png.data(), 16, ImagesTest_Callback, uint64_t(&cut), -1, true));
    ASSERT_TRUE(ImagesTest_Wait(qoi));
    ASSERT_TRUE(ImagesTest_Wait(broken));
    ASSERT_TRUE(ImagesTest_Wait(cut));
    EXPECT_EQ(good.w, 4);
    EXPECT_EQ(good.first, ImageFixture_RGBA(9, 8, 7, 255));
    EXPECT_EQ(halved.w, 2);
    EXPECT_EQ(halved.h, 1);
    EXPECT_EQ(qoi.w, 4);
    EXPECT_TRUE(qoi.flag);
    EXPECT_EQ(broken.w, -1);
    EXPECT_EQ(broken.h, -1);
    EXPECT_EQ(cut.w, -1);
    EXPECT_EQ(cut.h, -1);
    // Nothing to decode, or nobody to tell: refused at once.
    EXPECT_FALSE(Image_QueueDecodePNG(nullptr, 10, ImagesTest_Callback, 0, -1, false));
    // The user value is 0, which the callback would dereference, so these calls must be refused
    // without running it.
    EXPECT_FALSE(Image_QueueDecodePNG(png.data(), 0, ImagesTest_Callback, 0, -1, false));
    EXPECT_FALSE(Image_QueueDecodePNG(png.data(), png.size(), nullptr, 0, -1, false));
    // The global must stop pointing at the local manager before that is destroyed at the end of
    // the test.
    g_pJobManager = previous;
}

// ---- bitmaps -------------------------------------------------------------------------------------

namespace {

// Wraps 32-bit pixels as a TBitmap. The frame outlives the loader deleted here, and the caller
// deletes it; null means no loader could be made.
TBitmap* ImagesTest_Bitmap32(int32_t w, int32_t h, const std::vector<uint32_t>& pixels)
{
    BitmapLoader* loader = BitmapLoader_Create(pixels.data(), w, h);
    TBitmap* b = loader ? loader->GetFrame(0) : nullptr;
    delete loader;
    return b;
}

}  // namespace

// Rows run from the top, so in this 2 x 2 image the bottom-left pixel is index 2. Pixel 1 has the
// same colour and must vanish with it.
TEST(Bitmaps, BackgroundRemovalKeysOnTheBottomLeftPixelAndSmoothsItsEdges)
{
    const uint32_t key = ImageFixture_RGBA(10, 20, 30, 255), other = ImageFixture_RGBA(200, 100, 50, 255);
    // Top-right and bottom-left share the key colour.
    TBitmap* b = ImagesTest_Bitmap32(2, 2, {other, key, key, other});
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetFormat(), 7);
    // Both kept pixels touch the two transparent ones, so smoothing lowers their alpha from 255 to
    // 191; without it they stay opaque.
    const struct {
        bool smooth;
        uint32_t keptAlpha;
    } cases[] = {{false, 255}, {true, 191}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smooth);
        CBitmap32 bm;
        // Each pass converts the same source, which must stay unaltered: the check on the kept
        // copy below still finds the full key colour.
        bm.ConstructConverted(b, true, c.smooth);
        ASSERT_TRUE(bm.IsValid());
        const uint32_t* p = bm.Pixels();
        EXPECT_EQ(p[1] >> 24, 0u);
        EXPECT_EQ(p[2] >> 24, 0u);
        EXPECT_EQ(p[0] >> 24, c.keptAlpha);
        EXPECT_EQ(p[3] >> 24, c.keptAlpha);
        // The transparent pixels took a visible neighbour's colour.
        EXPECT_EQ(p[1] & 0xFFFFFF, other & 0xFFFFFF);
    }
    // Keeping the alpha goes through the 32-bit copy; without removal it changes nothing.
    CBitmap32 kept;
    kept.ConstructWithOptions(b, false, false, true);
    EXPECT_EQ(kept.Pixels()[1], key);
    delete b;
}

TEST(Bitmaps, StripsFillsCopiesAndResizes)
{
    CBitmap32 filled;
    // Sizes below 1 are raised to 1. The colour comes in with red in the low byte and is stored
    // with red and blue exchanged and full alpha.
    filled.ConstructFilled(0, -3, 0x00332211);  // red 0x11, green 0x22, blue 0x33
    EXPECT_EQ(filled.GetWidth(), 1);
    EXPECT_EQ(filled.GetHeight(), 1);
    EXPECT_EQ(filled.Pixels()[0], 0xFF112233u);  // blue in bits 0-7, red in 16-23

    std::vector<uint32_t> px(12);
    // The low byte of each pixel is its index, so later checks can tell where a pixel came from.
    for (uint32_t i = 0; i < 12; ++i)
        px[i] = 0xFF000000u | i;
    TBitmap* t = ImagesTest_Bitmap32(4, 3, px);
    CBitmap32 source;
    source.ConstructRemoveBackground(t, false, false);
    ASSERT_TRUE(source.IsValid());
    CBitmap32 strip;
    strip.ConstructFromStrip(&source, 1, 1, 3, 2);
    ASSERT_TRUE(strip.IsValid());
    // The strip starts at (1, 1), index 1 x 4 + 1 = 5, and its sixth pixel is (3, 2), index 2 x 4
    // + 3 = 11.
    EXPECT_EQ(strip.Pixels()[0] & 0xFF, 5u);
    EXPECT_EQ(strip.Pixels()[5] & 0xFF, 11u);
    // In turn: columns 2 to 4 of a width of 4, rows 2 to 3 of a height of 3, a negative start and
    // an empty width. Each is refused whole rather than clipped.
    const int32_t outside[][4] = {{2, 0, 3, 1}, {0, 2, 1, 2}, {-1, 0, 1, 1}, {0, 0, 0, 1}};
    for (const auto& r : outside) {
        CBitmap32 bad;
        bad.ConstructFromStrip(&source, r[0], r[1], r[2], r[3]);
        EXPECT_FALSE(bad.IsValid()) << r[0] << "," << r[1] << " " << r[2] << "x" << r[3];
    }

    BitmapBBox* box = source.ComputeBBox();
    // The right edge is the last visible column, 3 in a width of 4, not one past it.
    EXPECT_EQ(box->right, 3.0f);
    delete box;
    CBitmap32 clear;
    clear.ConstructFilled(3, 2, 0);
    // Filling with colour 0 still gives opaque black, so the alpha has to be cleared by hand.
    for (int i = 0; i < 6; ++i)
        clear.Pixels()[i] = 0;
    box = clear.ComputeBBox();
    EXPECT_GT(box->left, box->right);  // nothing visible
    delete box;

    CBitmap32 copy;
    copy.ConstructCopy(&source);
    copy.Resize(4, 3);  // the same size: nothing changes
    EXPECT_EQ(memcmp(copy.Pixels(), source.Pixels(), 48), 0);
    // Picks the nearest source pixel by scaling down: column 1 of 2 reads column 2 of 4, and row 5
    // of 6 reads row 2 of 3.
    copy.Resize(2, 6);
    EXPECT_EQ(copy.Pixels()[1] & 0xFF, 2u);   // (1, 0) <- (2, 0)
    EXPECT_EQ(copy.Pixels()[11] & 0xFF, 10u);  // (1, 5) <- (2, 2)

    // Alpha from another bitmap's brightness.
    CBitmap32 grey;
    // Equal channels make the brightness plainly 0x30, and this bitmap's own alpha of 255 must not
    // be what is taken.
    grey.ConstructFilled(4, 3, 0x303030);
    source.SetAlphaFrom(&grey);
    EXPECT_EQ(source.Pixels()[0] >> 24, 0x30u);

    // Back to a TBitmap, and a copy of that reads its size and format from its block.
    TBitmap* back = source.ToTBitmap();
    ASSERT_NE(back, nullptr);
    TBitmap again;
    again.CopyFrom(back);
    EXPECT_EQ(again.GetWidth(), 4);
    EXPECT_EQ(again.GetHeight(), 3);
    EXPECT_EQ(again.GetFormat(), 7);
    // Byte 20 is the low byte of pixel 5, which the alpha change above did not touch.
    EXPECT_EQ(again.Pixels()[4 * 5], 5);
    delete back;
    delete t;

    BitmapLoader* loader = BitmapLoader_Create(px.data(), 4, 3);
    EXPECT_FALSE(loader->IsMultiFrame());
    EXPECT_EQ(loader->GetFrameCount(), 1);
    // There is only frame 0, and an index past it gives null.
    EXPECT_EQ(loader->GetFrame(1), nullptr);
    delete loader;
}

// The size in a block's header must be checked against the block's length before any pixel is
// read.
TEST(Bitmaps, BlocksWhoseHeaderLiesAreNotRead)
{
    ConsoleCapture capture;
    // A header claiming 100 x 100 pixels in a block of 60 bytes.
    uint8_t* block = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(60));
    // With pixels starting at byte 52, only 8 bytes remain for the 10000 pixels claimed.
    const int32_t offset = 52, w = 100, h = 100;
    memcpy(block + 8, &offset, 4);
    memcpy(block + 16, &w, 4);
    memcpy(block + 20, &h, 4);
    TBitmap b;
    EXPECT_EQ(b.Attach(block, 60), 0);
    EXPECT_EQ(b.GetWidth(), 0);
    EXPECT_EQ(b.Pixels(), nullptr);
    CBitmap32 c;
    // A bitmap left empty by the refused block must give an invalid copy, not a read through its
    // null pixels.
    c.ConstructFromTBitmap(&b, false, false);
    EXPECT_FALSE(c.IsValid());
    EXPECT_NE(capture.error.m_text.find("does not fit"), std::string::npos);
}

// ---- colours ------------------------------------------------------------------------------------

TEST(Colours, ArithmeticTable)
{
    // Red and blue both land on 127.5 and become 128, giving 128 x 65536 + 128.
    EXPECT_EQ(Colour_Merge(255, 16711680, 0.5), 8388736u);  // 127.5 rounds to even
    EXPECT_EQ(Colour_Merge(0x102030, 0x405060, 0.0), 0x102030u);
    // The amount is not limited to 1: 200 x 2 = 400, and 400 - 256 = 144.
    EXPECT_EQ(Colour_Merge(0, 200, 2.0), 144u);  // 400 wraps to its low byte
    EXPECT_EQ(ColourHSV_ToRGB(ColourHSV_Set(0, 0, 255)), 16777215u);
    // Hue runs from 0 to 255 for the full circle, so both ends are the same red.
    EXPECT_EQ(ColourHSV_ToRGB(ColourHSV_Set(255, 255, 255)), ColourHSV_ToRGB(ColourHSV_Set(0, 255, 255)));
    EXPECT_EQ(ColourHSV_ToRGB(ColourHSV_Set(0, 255, 255)), 255u);
    EXPECT_EQ(ColourHSV_ToRGB(ColourHSV_Set(-10, 300, 255)), 255u);  // clamped to 0, 255, 255
    // Red is the low byte, so 65280 is green at a third of the circle, 85, and 0xFF0000 is blue at
    // two thirds, 170. Greys and black have no hue and report 0. Each must convert back exactly.
    const struct {
        uint32_t colour;
        float hue, saturation, value;
    } hsv[] = {{65280, 85.0f, 255.0f, 255.0f}, {255, 0.0f, 255.0f, 255.0f}, {0, 0.0f, 0.0f, 0.0f},
               {0x808080, 0.0f, 0.0f, 128.0f}, {0xFF0000, 170.0f, 255.0f, 255.0f}};
    for (const auto& c : hsv) {
        SCOPED_TRACE(c.colour);
        const ColourHSV v = Colour_ToHSV(c.colour);
        EXPECT_NEAR(v.hue, c.hue, 0.01);
        EXPECT_NEAR(v.saturation, c.saturation, 0.01);
        EXPECT_NEAR(v.value, c.value, 0.01);
        EXPECT_EQ(ColourHSV_ToRGB(v), c.colour);
    }
    // Channels multiply as fractions of 255: 0x80 by 0x80 gives 0x40, while 0xFF leaves the other
    // factor as it is.
    EXPECT_EQ(Colour_Multiply(0x80FF40, 0x8080FF), 0x408040u);
    ColourRGB rgb;
    ColourRGB_Set(&rgb, 1, 2, 3);
    EXPECT_EQ(ColourRGB_Pack(rgb), 3u * 65536 + 2 * 256 + 1);
}

TEST(Colours, SurfaceFormatsBeforeTheDevice)
{
    // Pairs of surface kind and DXGI number; kinds without a counterpart, such as 7 and 99, give
    // 0.
    const uint32_t dxgi[][2] = {{1, 71}, {4, 74}, {5, 77}, {6, 28}, {9, 54}, {10, 41}, {11, 115},
                                {12, 61}, {13, 49}, {14, 10}, {15, 2}, {7, 0}, {99, 0}};
    for (const auto& d : dxgi)
        EXPECT_EQ(GR_SurfaceFormatToDXGI(d[0]), d[1]) << d[0];
    for (int32_t kind : {6, 9, 10, 12, 13, 14, 15})
        EXPECT_TRUE(GR_SurfaceFormatSupported(kind)) << kind;
    // Kinds 11 and 1 have a DXGI number above and are still unsupported, so a mapping alone does
    // not mean a surface can be made.
    for (int32_t kind : {11, 1, 7, -1})
        EXPECT_FALSE(GR_SurfaceFormatSupported(kind)) << kind;
}
