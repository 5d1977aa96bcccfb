// The vector block reader. The block comes from a data file or from a ".zbs"
// file in a writable folder, so every count, length and offset is checked
// against the bytes present and every index against what it names before
// anything is made of it; a bad block gives null and a reason.
#include "sprites/Sprite_Vector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "data/Wad.h"
#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "platform/Stream.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Graphics_TextureTable.h"
#include "sprites/Sprite_Class.h"

namespace {

// Count() called with zero words per element skips the byte test in effect, so there this cap is
// the only limit until the caller checks the sum itself. It also keeps a sub-shape's sum of nine
// counts, at most 20 words per count step, far inside 64 bits.
constexpr uint32_t kVectorMaxCount = 1u << 24;  // far above any real block; keeps sizes in range
// The masks are built at their full size whatever their run-length data holds,
// so their size is bounded by itself: per frame as an inline bitmap, in all
// far above any real sprite.
constexpr uint64_t kVectorMaxMaskPixels = 1ull << 26;
// Equals 64 masks of the largest single size. With at most 2^24 masks of 2^26 pixels the product
// compared with it stays below 2^51, so that multiplication cannot wrap.
constexpr uint64_t kVectorMaxMaskPixelsTotal = 1ull << 32;

// A bounded little-endian word reader; the first failure sticks.
struct VectorCursor {
    // Borrowed, not owned: the block must outlive the cursor and every pointer Bytes() hands out.
    // The position never passes the length, so length - at cannot wrap.
    const uint8_t* data;
    size_t length, at = 0;
    const char* why = nullptr;

    // Returns false so that a reader can record the reason and leave in one statement. Later
    // failures keep the first reason, which is the one that reaches the console.
    bool Fail(const char* reason)
    {
        if (why == nullptr) why = reason;
        return false;
    }
    // Compares with what is left instead of adding to the position, so a huge request cannot
    // overflow. Once anything has failed this is false for every size, even zero, which stops all
    // later reads.
    bool Has(uint64_t bytes) { return why == nullptr && bytes <= length - at ? true : Fail("cut short"); }
    // A failed read gives 0 and does not move, so loops may run on over zeros and test Ok() once
    // at the end.
    uint32_t U32()
    {
        if (!Has(4)) return 0;
        uint32_t v;
        memcpy(&v, data + at, 4);
        at += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    // Any bit pattern comes through, so a value that must lie in a range is tested by its reader,
    // as the timeline bounds are.
    float F32()
    {
        const uint32_t w = U32();
        float f;
        memcpy(&f, &w, 4);
        return f;
    }
    // A count of elements of `words` words each that the rest of the block can hold.
    uint32_t Count(uint32_t words)
    {
        const uint32_t n = U32();
        if (why != nullptr) return 0;
        // Fail() returns false, so the comma makes the result a plain count of 0.
        if (n > kVectorMaxCount) return Fail("count too large"), 0;
        if (!Has(uint64_t(n) * words * 4)) return 0;
        return n;
    }
    // The pointer goes into the block, nothing is copied. Null means a failure; a run of zero
    // bytes inside a good block still gives a pointer.
    const uint8_t* Bytes(uint32_t n)
    {
        if (!Has(n)) return nullptr;
        const uint8_t* p = data + at;
        at += n;
        return p;
    }
    // Rounds up to a multiple of four counted from the start of the block: 5 becomes 8, but stays
    // at 6 in a block of 6 bytes. The limit keeps the position within the length when the padding
    // is absent at the end.
    void Pad() { at = std::min(length, (at + 3) & ~size_t(3)); }
    bool Ok() const { return why == nullptr; }
};

// x' = m0 x + m1 y + m2, y' = m3 x + m4 y + m5 as a 4 x 4 row-vector matrix.
void Vector_Matrix(const float m[6], float out[16])
{
    // With row vectors the translation m2, m5 sits in the last row, elements 12 and 13, and each
    // input axis fills one row: x' is x * out[0] + y * out[4] + out[12].
    const float r[16] = {m[0], m[3], 0, 0, m[1], m[4], 0, 0, 0, 0, 1, 0, m[2], m[5], 0, 1};
    memcpy(out, r, sizeof r);
}

// The block stores nine words per matrix. All are read to keep the position right, but only the
// first six are used.
void Vector_ReadMatrix(VectorCursor& c, float out[16])
{
    float m[9];
    for (float& v : m) v = c.F32();
    Vector_Matrix(m, out);
}

// Allocates before reading, so the caller must already have checked that the words are there. The
// upper half of each word is dropped: 0x10002 becomes 2, and range tests see that cut value.
template <typename T>
void Vector_ReadIndices(VectorCursor& c, uint32_t elements, int per, std::vector<T>& out)
{
    out.resize(size_t(elements) * per);
    for (T& v : out) v = static_cast<T>(c.U32() & 0xFFFF);
}

void Vector_ReadFloats(VectorCursor& c, uint32_t elements, std::vector<float>& out)
{
    out.resize(size_t(elements) * 2);
    for (float& v : out) v = c.F32();
}

// An empty list passes, while with no points a single index is enough to fail.
bool Vector_IndicesBelow(const std::vector<uint16_t>& indices, size_t points)
{
    return std::all_of(indices.begin(), indices.end(), [&](uint16_t i) { return i < points; });
}

// Reads the counts first, checks their total size, and only then fills the arrays. The group's
// style lists must be complete beforehand, because the style indices are tested against their
// sizes.
bool Vector_ReadSubShape(VectorCursor& c, int32_t version, const VectorStyleGroup& group, VectorSubShape& s)
{
    s.kept = c.U32();
    s.fillStyle = c.I32();
    s.lineStyle = c.I32();
    uint32_t n[9] = {};
    // Older versions store fewer counts. Those left at zero make the matching edge arrays empty
    // without consuming words: versions below 5 have no edges, and version 5 has fill edges only.
    const int counts = version >= 6 ? 9 : version >= 5 ? 7 : 5;
    for (int k = 0; k < counts; ++k) n[k] = c.Count(0);
    if (!c.Ok()) return false;
    // Must match the reads below term for term: three words for a triangle, two for a point, pair,
    // edge or offset. Four fill points and two fill triangles alone give 8 + 6 = 14 words, or 56
    // bytes.
    const uint64_t words = 2ull * n[0] + 2ull * n[1] + 3ull * n[2] + 2ull * n[3] + 3ull * n[4] + 2ull * n[5] +
                           2ull * n[6] + 2ull * n[7] + 2ull * n[8];
    if (!c.Has(words * 4)) return false;
    Vector_ReadFloats(c, n[0], s.fillPoints);
    Vector_ReadIndices(c, n[1], 2, s.indexPairs);
    Vector_ReadIndices(c, n[2], 3, s.fillTriangles);
    Vector_ReadFloats(c, n[3], s.linePoints);
    Vector_ReadIndices(c, n[4], 3, s.lineTriangles);
    Vector_ReadIndices(c, n[5], 2, s.fillEdges);
    Vector_ReadFloats(c, n[6], s.fillEdgeOffsets);
    Vector_ReadIndices(c, n[7], 2, s.lineEdges);
    Vector_ReadFloats(c, n[8], s.lineEdgeOffsets);
    // -1 means no style. An index that passes can still name a null fill, since unknown fill kinds
    // keep their slot in the list.
    if (s.fillStyle < -1 || s.fillStyle >= static_cast<int32_t>(group.fillStyles.size()) || s.lineStyle < -1 ||
        s.lineStyle >= static_cast<int32_t>(group.lineStyles.size()))
        return c.Fail("style index out of range");
    // Fill indices refer to the fill points and line indices to the line points, so each pair is
    // tested against its own count.
    if (!Vector_IndicesBelow(s.fillTriangles, n[0]) || !Vector_IndicesBelow(s.fillEdges, n[0]) ||
        !Vector_IndicesBelow(s.lineTriangles, n[3]) || !Vector_IndicesBelow(s.lineEdges, n[3]))
        return c.Fail("point index out of range");
    return c.Ok();
}

// A 256 x 1 (linear) or 64 x 64 (radial) ramp texture of the stops.
int32_t Vector_MakeRamp(const VectorFillStyle& f)
{
    if (f.gradientKind == 0) {
        std::vector<uint32_t> px(256);
        for (int32_t p = 0; p < 256; ++p) px[size_t(p)] = Vector_RampColour(f.stops, p);
        return GR_Texture_Create(256, 1, px.data(), px.size() * 4, 6);
    }
    // Another gradient kind is no error: the fill is kept and simply has no ramp texture.
    if (f.gradientKind != 1) return -1;
    std::vector<uint32_t> px(64 * 64);
    // The centre is texel (31, 31) and a distance of 31 is the end of the ramp. At x = 31, y = 0
    // the position is 255; the corner x = 32, y = 32 gives about 372, which Vector_RampColour
    // limits to 255.
    for (int32_t y = -31; y <= 32; ++y)
        for (int32_t x = -31; x <= 32; ++x)
            px[size_t(y + 31) * 64 + size_t(x + 31)] =
                Vector_RampColour(f.stops, static_cast<int32_t>(std::sqrt(float(x * x + y * y)) / 31.0f * 255.0f));
    return GR_Texture_Create(64, 64, px.data(), px.size() * 4, 6);
}

// Null has two meanings: a failed read, or a fill kind without a style while the cursor is still
// good. The caller tells them apart by c.Ok().
std::unique_ptr<VectorFillStyle> Vector_ReadFill(VectorCursor& c, int32_t version, int32_t pageEntries,
                                                 const std::vector<VectorItem>& before)
{
    auto f = std::make_unique<VectorFillStyle>();
    f->kind = c.I32();
    if (f->kind == VECTOR_FILL_SOLID) {
        f->colour = c.U32();
    } else if (f->kind == VECTOR_FILL_GRADIENT) {
        f->gradientKind = c.I32();
        if (version >= 8) {
            f->rampEntry = c.I32();
            if (f->rampEntry < -1 || f->rampEntry >= pageEntries) return c.Fail("page entry out of range"), nullptr;
        }
        Vector_ReadMatrix(c, f->matrix);
        const uint32_t stops = c.Count(2);
        f->stops.resize(size_t(stops) * 2);
        for (uint32_t& v : f->stops) v = c.U32();
        // A ramp is made only when no page entry supplies one, which below version 8 is always so.
        // Testing the cursor first avoids creating a texture from stops that were not read.
        if (c.Ok() && f->rampEntry < 0) f->rampTexture = Vector_MakeRamp(*f);
    } else if (f->kind == VECTOR_FILL_BITMAP) {
        f->bitmapFlags = c.U32();
        f->bitmapId = c.I32();
        Vector_ReadMatrix(c, f->matrix);
        // Only items read earlier can be found, and the first of several with the same id wins. A
        // missing bitmap leaves the index at -1 and does not fail the block.
        for (size_t i = 0; i < before.size(); ++i)
            if (before[i].type == VECTOR_ITEM_BITMAP && before[i].id == f->bitmapId) {
                f->bitmapItem = static_cast<int32_t>(i);
                break;
            }
    } else {
        // Only the kind word has been consumed. The caller stores the null so that the style
        // indices after it keep their meaning.
        return nullptr;
    }
    return f;
}

bool Vector_ReadShape(VectorCursor& c, int32_t version, int32_t pageEntries, const std::vector<VectorItem>& before,
                      VectorItem& item)
{
    for (float& b : item.bounds) b = c.F32();
    // Three words is the smallest group, its three counts, so the resize below cannot outgrow the
    // block by much.
    const uint32_t groups = c.Count(3);
    item.groups.resize(groups);
    for (VectorStyleGroup& g : item.groups) {
        // Declarators are evaluated from left to right, which is the order of the words in the
        // block. The last two counts are checked together on the next line.
        const uint32_t fills = c.Count(1), lines = c.Count(0), subShapes = c.Count(0);
        // 32 bytes is the smallest sub-shape: three leading words and the five counts of the
        // oldest layout.
        if (!c.Has(uint64_t(lines) * 4 + uint64_t(subShapes) * 32)) return false;
        // Fills are added one at a time so that a damaged list ends at its first failure instead
        // of leaving a slot for each announced fill.
        for (uint32_t k = 0; k < fills && c.Ok(); ++k) g.fillStyles.push_back(Vector_ReadFill(c, version, pageEntries, before));
        g.lineStyles.resize(lines);
        for (uint32_t& v : g.lineStyles) v = c.U32();
        g.subShapes.resize(subShapes);
        for (VectorSubShape& s : g.subShapes)
            if (!Vector_ReadSubShape(c, version, g, s)) return false;
    }
    return c.Ok();
}

// Pixels s0 s1 s2 s3 as s3 << 24 | s0 << 16 | s1 << 8 | s2.
uint32_t Vector_Swizzle(const uint8_t* s) { return uint32_t(s[3]) << 24 | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2]; }

// Decodes an inline bitmap into 32-bit pixels (MEM_ALLOC); null when it does not.
uint8_t* Vector_DecodeBitmap(const VectorItem& item, const uint8_t* data, uint32_t ld, const uint8_t* alpha,
                             uint32_t la, const uint8_t* table, uint32_t lc, const uint8_t* tables, uint32_t lt,
                             int32_t* w, int32_t* h)
{
    switch (item.bitmapKind) {
    case 0: {
        // Kind 0 leaves its tables out of its own data; they are stored once at the head of the
        // block and placed in front here, so the decoder gets one continuous stream. An empty
        // table run leaves the data as it is.
        std::vector<uint8_t> joined(tables, tables + lt);
        joined.insert(joined.end(), data, data + ld);
        return ReadJPEG(joined.data(), joined.size(), w, h);
    }
    case 1: return ReadJPEG(data, ld, w, h);
    case 2: {
        uint8_t* px = ReadJPEG(data, ld, w, h);
        if (px == nullptr) return nullptr;
        std::vector<uint8_t> packed(4 + size_t(la));
        memcpy(packed.data(), &la, 4);
        if (la > 0) memcpy(packed.data() + 4, alpha, la);
        CStream in(packed.data(), int64_t(packed.size()), true);
        CStream* out = ZDecompressStream(&in);
        const size_t n = size_t(*w) * size_t(*h);
        // Alpha is replaced only when the unpacked stream has a byte for each pixel. A shorter or
        // failed stream leaves the picture with the alpha the JPEG decoder gave it.
        if (out != nullptr && uint64_t(out->GetSize()) >= n)
            for (size_t i = 0; i < n; ++i) px[i * 4 + 3] = out->GetData()[i];
        delete out;
        return px;
    }
    case 3: return GR_DecodePNG(data, ld, w, h, false);
    case 4: return ReadGIF(data, ld, w, h, false);
    case 5: case 8: case 6: case 7: case 9: {
        const bool mapped = item.bitmapKind == 5 || item.bitmapKind == 8;
        const uint64_t pixels = uint64_t(item.width) * uint64_t(item.height);
        // Sizes come straight from the block. The limit of 2^26 pixels bounds the allocation below
        // to 256 MB.
        if (item.width <= 0 || item.height <= 0 || pixels > (1u << 26)) return nullptr;
        // Rows of indexed pixels are padded to four bytes: a width of 5 takes 8, so 3 rows need 24
        // bytes of data. The other kinds hold four bytes per pixel without padding.
        const uint64_t stride = mapped ? (uint64_t(item.width) + 3) & ~uint64_t(3) : 0;
        if (mapped ? stride * uint64_t(item.height) > ld : pixels * 4 > ld) return nullptr;
        auto* px = static_cast<uint32_t*>(MEM_ALLOC(pixels * 4));
        for (int32_t y = 0; y < item.height; ++y)
            for (int32_t x = 0; x < item.width; ++x) {
                const size_t i = size_t(y) * size_t(item.width) + size_t(x);
                if (!mapped) {
                    px[i] = Vector_Swizzle(data + i * 4);
                    continue;
                }
                const uint32_t entry = data[size_t(y) * stride + size_t(x)];
                // An index past the colour table gives a fully transparent pixel. With a table of
                // 12 bytes entry 2 ends at 12 and is used, while entry 3 would end at 16 and
                // becomes 0.
                px[i] = uint64_t(entry) * 4 + 4 <= lc ? Vector_Swizzle(table + entry * 4) : 0;
            }
        *w = item.width;
        *h = item.height;
        return reinterpret_cast<uint8_t*>(px);
    }
    default: return nullptr;
    }
}

bool Vector_ReadBitmap(VectorCursor& c, int32_t version, int32_t pageEntries, const uint8_t* tables, uint32_t lt,
                       VectorItem& item)
{
    item.bitmapKind = c.I32();
    item.width = c.I32();
    item.height = c.I32();
    // From version 8 the pixels lie on a texture page and the item only names its entry. Unlike a
    // gradient's ramp entry, -1 is refused here.
    if (version >= 8) {
        item.pageEntry = c.I32();
        if (item.pageEntry < 0 || item.pageEntry >= pageEntries) return c.Fail("page entry out of range");
        return c.Ok();
    }
    const uint32_t ld = c.U32(), la = c.U32(), lc = c.U32();
    // The sum is made in 64 bits, since three 32-bit lengths could wrap. The three runs follow one
    // another directly, with padding only after the last.
    if (!c.Has(uint64_t(ld) + la + lc)) return false;
    const uint8_t* data = c.Bytes(ld);
    const uint8_t* alpha = c.Bytes(la);
    const uint8_t* table = c.Bytes(lc);
    c.Pad();
    int32_t w = 0, h = 0;
    uint8_t* px = Vector_DecodeBitmap(item, data, ld, alpha, la, table, lc, tables, lt, &w, &h);
    // A picture that does not decode is not a damaged block: the item stays in the list without a
    // texture, so indices to it still hold. A decoded one takes the picture's real size over the
    // stored one.
    if (px != nullptr && w > 0 && h > 0) {
        item.textureId = GR_Texture_Create(w, h, px, size_t(w) * size_t(h) * 4, 6);
        item.width = w;
        item.height = h;
    }
    MEM_FREE(px);
    return c.Ok();
}

// Runs after the items, because every placed object is checked against the finished item list.
// Pixels here are the block's twentieths times 0.05, so 2000 becomes 100.
bool Vector_ReadTimeline(VectorCursor& c, VectorData& d)
{
    VectorTimeline& t = d.timeline;
    t.kept = c.U32();
    // Five words is the smallest frame: its object count and four bounds.
    const uint32_t frames = c.Count(5);
    for (float& b : t.bounds) b = c.F32() * 0.05f;
    // The right and bottom bounds become the sprite's size in whole pixels.
    for (const float b : t.bounds)
        if (!Wad_FitsInt32(b)) return c.Fail("timeline bounds past the range of whole pixels");
    const uint32_t masks = c.Count(1);
    d.maskWidth = c.I32();
    d.maskHeight = c.I32();
    if (!c.Ok()) return false;
    if (masks > 0) {
        // Negative sizes count as 0 so that they do not turn into huge unsigned values; the next
        // test then refuses them. Without masks the size is not used and is not checked.
        const uint64_t pixels = uint64_t(std::max(d.maskWidth, 0)) * uint64_t(std::max(d.maskHeight, 0));
        if (d.maskWidth < 0 || d.maskHeight < 0 || pixels > kVectorMaxMaskPixels ||
            pixels * masks > kVectorMaxMaskPixelsTotal)
            return c.Fail("mask size out of range");
    }
    t.frames.resize(frames);
    for (VectorFrame& f : t.frames) {
        const uint32_t objects = c.Count(25);
        for (float& b : f.bounds) b = c.F32() * 0.05f;
        f.objects.resize(objects);
        for (VectorObject& o : f.objects) {
            uint32_t w[25];
            // All 25 words are taken at once, so the next object starts at the right place
            // whichever of them are used. The copy below gives the same bits as floats for the
            // bounds and matrix.
            for (uint32_t& v : w) v = c.U32();
            float fw[25];
            memcpy(fw, w, sizeof w);
            o.present = int32_t(w[0]);
            o.item = int32_t(w[1]);
            o.depth = int32_t(w[2]);
            o.clipDepth = int32_t(w[3]);
            // The block stores blue, green, red, alpha, so words 4 and 6 change places to give the
            // red-first order of the fields.
            const int32_t mul[4] = {int32_t(w[6]), int32_t(w[5]), int32_t(w[4]), int32_t(w[7])};
            const int32_t add[4] = {int32_t(w[10]), int32_t(w[9]), int32_t(w[8]), int32_t(w[11])};
            memcpy(o.colourMultiply, mul, sizeof mul);
            memcpy(o.colourAdd, add, sizeof add);
            const int32_t edge[4] = {0, int32_t(w[9]), int32_t(w[8]), int32_t(w[11])};
            memcpy(o.edgeColourAdd, edge, sizeof edge);
            for (int k = 0; k < 4; ++k) o.bounds[k] = fw[12 + k] * 0.05f;
            // Only the two translations are lengths and need scaling; the other four are factors.
            // A stored 200 in word 18 moves the object by 10 pixels.
            const float m[6] = {fw[16], fw[17], fw[18] * 0.05f, fw[19], fw[20], fw[21] * 0.05f};
            Vector_Matrix(m, o.matrix);
            if (o.item < 0 || o.item >= static_cast<int32_t>(d.items.size())) return c.Fail("item index out of range");
        }
        if (!c.Ok()) return false;
    }
    // Only pointers into the block are kept, so the masks must be built before the block is freed.
    // Each one is padded to four bytes on its own.
    for (uint32_t k = 0; k < masks && c.Ok(); ++k) {
        const uint32_t n = c.U32();
        const uint8_t* blob = c.Bytes(n);
        c.Pad();
        d.maskBlobs.push_back(blob);
        d.maskLengths.push_back(n);
    }
    return c.Ok();
}

// The page entries a block read for the sprite may name: those its record lists.
int32_t SpriteVector_RecordEntries(const CSprite* sprite)
{
    return static_cast<int32_t>(sprite->m_pageEntries.size() + sprite->m_entryOffsets.size());
}

// The block read for the sprite, its indices checked against `entries` page
// entries, or null after a console line.
std::unique_ptr<VectorData> SpriteVector_Read(const CSprite* sprite, const uint8_t* block, size_t length,
                                              int32_t entries)
{
    // No block at all gives null quietly; the console line is for a block that is present but
    // damaged.
    if (block == nullptr) return nullptr;
    const char* why = "";
    std::unique_ptr<VectorData> d = Vector_Read(block, length, entries, &why);
    if (!d)
        ErrorConsole_Output("Vector sprite %s: damaged vector data (%s)\n", sprite->m_name ? sprite->m_name : "", why);
    return d;
}

}  // namespace

// Frees both sorts of texture the reader makes, inline bitmaps and gradient ramps. Page entries
// are only indices and are left alone; null fills are skipped.
VectorData::~VectorData()
{
    for (VectorItem& item : items) {
        if (item.textureId >= 0) GR_Texture_Free(item.textureId);
        for (VectorStyleGroup& g : item.groups)
            for (auto& f : g.fillStyles)
                if (f && f->rampTexture >= 0) GR_Texture_Free(f->rampTexture);
    }
}

uint32_t Vector_RampColour(const std::vector<uint32_t>& stops, int32_t p)
{
    // A last ratio without a colour is ignored by the division.
    const size_t n = stops.size() / 2;
    if (n == 0) return 0;
    p = std::clamp(p, 0, 255);
    // Ratios are 0..255; larger stored words count as 255.
    auto ratio = [&](size_t k) { return static_cast<int32_t>(std::min<uint32_t>(stops[2 * k], 255)); };
    if (p < ratio(0)) return stops[1];
    // Together with the test above this leaves p below the last ratio, so there are at least two
    // stops here and the search below ends on a valid one.
    if (p >= ratio(n - 1)) return stops[2 * (n - 1) + 1];
    size_t k = 1;
    while (k < n && ratio(k) < p) ++k;
    const int32_t r0 = ratio(k - 1), r1 = ratio(k);
    const uint32_t c0 = stops[2 * (k - 1) + 1], c1 = stops[2 * k + 1];
    // The weight of the second colour in 256ths. Between ratios 0 and 255, p = 128 gives 128, and
    // a channel from 0 to 255 becomes 127. When the first two stops both have the ratio p, the
    // guard avoids dividing by zero and the first colour is used.
    const int32_t e = r1 <= r0 ? 0 : ((p - r0) * 256) / (r1 - r0);
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        const int32_t b0 = int32_t((c0 >> s) & 0xFF), b1 = int32_t((c1 >> s) & 0xFF);
        // Each product is cut to a whole number by itself, so a mix can come out one lower than
        // its ends: 255 with 255 at weight 128 gives 127 + 127 = 254.
        const int32_t v = (e * b1) / 256 + ((256 - e) * b0) / 256;
        out |= uint32_t(std::clamp(v, 0, 255)) << s;
    }
    return out;
}

// Reads in block order: header, shared JPEG tables, items, timeline. The readers' results are not
// looked at here because the cursor remembers any failure, and a failure discards everything read
// so far.
std::unique_ptr<VectorData> Vector_Read(const uint8_t* block, size_t length, int32_t pageEntries, const char** why)
{
    // A null block counts as empty, so the first read fails and the result is null like that of
    // any short block.
    VectorCursor c{block, block != nullptr ? length : 0};
    auto d = std::make_unique<VectorData>();
    const uint32_t h = c.U32();
    uint32_t lt = h;
    // A set top bit means that a version word follows and the other 31 bits are the table length:
    // 0x80000010 is 16 bytes of tables. With the bit clear the whole word is the length and the
    // version stays at its default of 4.
    if ((h & 0x80000000u) != 0) {
        lt = h & 0x7FFFFFFFu;
        d->version = c.I32();
    }
    const uint8_t* tables = c.Bytes(lt);
    c.Pad();
    const uint32_t items = c.Count(2);
    d->items.reserve(items);
    for (uint32_t k = 0; k < items && c.Ok(); ++k) {
        VectorItem item;
        item.type = c.I32();
        item.id = c.I32();
        if (item.type == VECTOR_ITEM_SHAPE) Vector_ReadShape(c, d->version, pageEntries, d->items, item);
        else if (item.type == VECTOR_ITEM_BITMAP) Vector_ReadBitmap(c, d->version, pageEntries, tables, lt, item);
        else item = VectorItem{};
        // Added even when its reading failed, so that textures it already made are freed with the
        // data. Items free nothing themselves, which makes the moved-from copy harmless.
        d->items.push_back(std::move(item));
    }
    if (c.Ok()) Vector_ReadTimeline(c, *d);
    if (!c.Ok()) {
        // The reasons are string literals and stay valid after the cursor is gone. On success the
        // caller's pointer is left as it was.
        if (why != nullptr) *why = c.why;
        return nullptr;
    }
    return d;
}

// The sprite's page entry lists must be filled first, as they set the range for the block's
// entries. A damaged block leaves the sprite unchanged, and the block is not needed after the
// call.
bool CSprite::LoadVectorData(const uint8_t* block, size_t length, int32_t xOrigin, int32_t yOrigin)
{
    std::unique_ptr<VectorData> d = SpriteVector_Read(this, block, length, SpriteVector_RecordEntries(this));
    if (!d) return false;
    TakeVectorData(std::move(d), xOrigin, yOrigin);
    return true;
}

// A frame outside the timeline is not wrapped; it gives the default rectangle, as does a sprite
// without vector data.
SpriteRect CSprite::VectorFrameBBox(int32_t frame) const
{
    SpriteRect r;
    if (m_vector && frame >= 0 && static_cast<size_t>(frame) < m_vector->timeline.frames.size()) {
        const float* b = m_vector->timeline.frames[static_cast<size_t>(frame)].bounds;  // left, right, top, bottom
        r = SpriteRect{b[0], b[2], b[1], b[3]};
    }
    return r;
}

bool CSprite::TakeTimelineBBox()
{
    if (!m_vector) return false;
    SetBBoxToBounds(m_vector->timeline.bounds);
    return true;
}

void CSprite::SetBBoxToBounds(const float* b)
{
    m_bboxLeft = b[0];  // left, right, top, bottom
    m_bboxTop = b[2];
    m_bboxRight = b[1];
    m_bboxBottom = b[3];
}

bool CSprite::LoadVectorFile(const char* path, int32_t xOrigin, int32_t yOrigin)
{
    int32_t size = 0;
    uint8_t* bytes = nullptr;
    // A file in the save area hides one of the same name in the bundle. If it exists but cannot be
    // read, the bundle is not tried.
    if (LoadSave_SaveFileExists(path)) bytes = LoadSave_ReadSaveFile(path, &size);
    else if (LoadSave_BundleFileExists(path)) bytes = LoadSave_ReadBundleFile(path, &size);
    if (bytes == nullptr) return false;
    // A file brings no page entries, and the sprite's own go with the reset
    // below: a block naming any is damaged whatever the sprite held before.
    std::unique_ptr<VectorData> d = SpriteVector_Read(this, bytes, size_t(std::max(size, 0)), 0);
    // The sprite is reset only after the block has been read in full, so a bad file leaves it as
    // it was.
    const bool ok = d != nullptr;
    if (ok) {
        // A file's sprite is a run-time one whatever the slot held before.
        ResetKeepingSlot();
        // Must come before TakeVectorData, which uses this flag to decide on the collision kind,
        // box and origin.
        m_fromDataFile = false;
        // Masks stored in the data file belong to the frames this sprite had.
        ForgetFileMasks();
        TakeVectorData(std::move(d), xOrigin, yOrigin);
    }
    // Freed only now because the mask pointers lead into these bytes until TakeVectorData has used
    // and cleared them.
    MEM_FREE(bytes);
    return ok;
}

// Needs non-null data, and the block it was read from must still be there for the masks. Any
// vector data the sprite held goes, with its textures, when the new data takes its place.
void CSprite::TakeVectorData(std::unique_ptr<VectorData> d, int32_t xOrigin, int32_t yOrigin)
{
    const float* b = d->timeline.bounds;  // left, right, top, bottom
    const int32_t masks = static_cast<int32_t>(d->maskBlobs.size());
    if (masks > 0) {
        m_width = d->maskWidth;
        m_height = d->maskHeight;
        if (!m_fromDataFile) m_collisionKind = 1;
    } else {
        // The size runs from the origin of the bounds to their right and bottom edges, cut to
        // whole pixels: 99.9 gives 99. The reader has already refused bounds too large for this
        // conversion.
        m_width = static_cast<int32_t>(b[1]);
        m_height = static_cast<int32_t>(b[3]);
        if (!m_fromDataFile) m_collisionKind = 0;
    }
    // A sprite of the data file keeps its record's box and origin unless it is precise.
    if (!m_fromDataFile || m_collisionKind == 1) {
        m_preload = true;
        m_bboxMode = BBOX_MODE_AUTOMATIC;
        SetBBoxToBounds(b);
        m_xOrigin = xOrigin;
        m_yOrigin = yOrigin;
    }
    if (masks > 0) BuildVectorMasks(d->maskBlobs.data(), d->maskLengths.data(), masks);
    // The pointers would dangle once the block is freed, while the data lives on with the sprite.
    d->maskBlobs.clear();
    d->maskLengths.clear();
    m_frameCount = static_cast<int32_t>(d->timeline.frames.size());
    m_transparent = true;
    m_kind = SPRITE_KIND_VECTOR;
    m_vector = std::move(d);
    // Comes last, when the origin, kind and timeline bounds it may depend on are all in place.
    UpdateCornerDistance();
}

void CSprite::UpdateVectorCornerDistance()
{
    if (!m_vector) return;
    // A vector frame spans its timeline's bounds, which may reach left of or
    // above the frame's corner (its shapes lie around the origin).
    const float* b = m_vector->timeline.bounds;  // left, right, top, bottom
    float corner = 0;
    // Any of the four corners can be the farthest, depending on the origin. Bounds of 0 to 30 and
    // 0 to 40 with the origin at 0, 0 give 50.
    for (const float x : {b[0], b[1]})
        for (const float y : {b[2], b[3]})
            corner = std::max(corner, std::hypot(x - float(m_xOrigin), y - float(m_yOrigin)));
    // Bounds and origin far apart put a corner past what an int holds.
    m_cornerDistance = corner < static_cast<float>(INT32_MAX) ? static_cast<int32_t>(corner) : INT32_MAX;
}

void CSprite::FreeVectorData() { m_vector.reset(); }
