/*
 * Keeps a sprite's frames, textures, page entries and boxes in step, whether it comes from a data
 * file record or from bitmaps made at run time. LoadFromChunk and SetBitmapFrames both start from
 * Destroy, then fill the same fields. A file sprite stores entry offsets that are looked up in the
 * shared page table when needed, while a run-time sprite owns entries that point at textures
 * uploaded from its bitmaps. Whenever those bitmaps change, InitTextures must run before InitTPEs,
 * because the entries copy the new texture ids. Drawing data leaves through GetTPE and
 * GetPageEntry, and pixels can be read back from a page when a box has to be measured.
 */
#include "sprites/Sprite_Class.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>

#include "core/Error.h"
#include "data/Header.h"
#include "data/Wad.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureHandle.h"
#include "render/Graphics_TextureTable.h"
#include "sprites/Sprite_SkeletonRecord.h"

// While this is null, or when it returns false, a sprite with a sequence keeps the origin stored
// in its own record.
bool (*g_pSpriteSequenceOrigin)(uint32_t sequenceOffset, float* x, float* y) = nullptr;
// Called with set false it reads, and speed and type receive the sequence's values;
// sprite_get_info uses it that way.
bool (*g_pSpriteSequenceSpeed)(uint32_t sequenceOffset, bool set, float* speed, int32_t* type) = nullptr;

namespace {

// The largest side of a frame read back from its page: that of the largest
// image the page decoders accept.
constexpr int64_t kSpriteMaxFrameSide = 16384;

// The largest frame side of a bitmap sprite's record: the bounding size of
// its page entries (a signed 16-bit number).
constexpr int32_t kSpriteMaxRecordSide = INT16_MAX;

// Reads count page-entry offsets (u32 each, 0 for none) from at into out; the
// index of the first that names no entry inside the file (its offset in
// *badOffset), or -1.
int64_t SpriteRecord_ReadEntryOffsets(const WadSpan& f, uint64_t at, uint32_t count, std::vector<uint32_t>& out,
                                      uint32_t* badOffset)
{
    // Both callers have already checked that the whole offset list lies in the file, which bounds
    // this allocation and is why the result of each read below is not tested.
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t e = 0;
        f.Read(at + 4ull * i, e);
        // Offset 0 is accepted and kept as 0, and ResolvePageEntries later turns it into a null
        // entry. Any other offset needs 22 readable bytes behind it.
        if (e != 0 && !f.Has(e, 22)) {
            *badOffset = e;
            return i;
        }
        out[i] = e;
    }
    return -1;
}

int32_t SpriteRecord_I32(const WadSpan& f, uint64_t at)
{
    // No failure is reported from here, so callers check the range with Has before they read.
    int32_t v = 0;
    f.Read(at, v);
    return v;
}

}  // namespace

TPageEntry* SpritePages_Find(uint32_t offset)
{
    // The pointer leads into the shared table and is not a copy, so it must not be kept across a
    // change of the table's generation.
    TPageEntryRecord* record = TexturePages_FindEntry(offset);
    return record ? &record->entry : nullptr;
}

CSprite::CSprite() = default;

namespace {

// Handles given to scripts for these entries stop naming anything.
void SpriteClass_ForgetEntries(const std::vector<TPageEntry>& entries)
{
    // Handles are forgotten by the entry's address, so this has to run while the entries are still
    // in place, before their vector is cleared or reassigned.
    for (const TPageEntry& e : entries) TextureHandle_Forget(&e);
}

}  // namespace

CSprite::~CSprite() { Destroy(); }

// Serves as destructor and as reset before every load. The result is an empty 1 x 1 bitmap sprite
// with no frames. Name and index are wiped as well, so whoever loads a sprite has to set them
// after the load, not before.
void CSprite::Destroy()
{
    SpriteClass_ForgetEntries(m_ownedEntries);
    m_ownedEntries.clear();
    m_ownsPageEntries = false;
    m_bitmaps.clear();
    // Only this sprite's share is dropped; another holder of the shared pointer keeps the
    // nine-slice data alive.
    m_nineSlice.reset();
    FreeVectorData();
    FreeTextures();
    m_textures.clear();
    m_frameCount = 0;
    m_bboxLeft = m_bboxTop = m_bboxRight = m_bboxBottom = 0;
    m_width = m_height = 1;
    m_xOrigin = m_yOrigin = 0;
    m_transparent = true;
    m_smooth = false;
    m_preload = true;
    m_bboxMode = BBOX_MODE_AUTOMATIC;
    m_collisionKind = 1;
    m_pageEntries.clear();
    m_entryOffsets.clear();
    m_entriesResolvedFrom = 0;
    FreeMasks();
    m_name = nullptr;
    m_index = 0;
    m_kind = SPRITE_KIND_BITMAP;
    m_kindBlockOffset = 0;
    m_sequenceOffset = 0;
}

// Reads the fixed 60 bytes, then either a plain frame list or an extended header, then the data of
// the sprite's kind, and last the sequence origin and nine-slice block. On false, why holds the
// reason. Only the first length check leaves the old sprite intact, since everything after it
// works on a sprite that has been reset and may be partly filled.
bool CSprite::LoadFromChunk(uint32_t at, bool version2, char* why, size_t whySize)
{
    const WadSpan f = Wad_FileSpan();
    if (!f.Has(at, 60)) {
        snprintf(why, whySize, "the record at offset %u is cut short", at);
        return false;
    }
    Destroy();
    m_fromDataFile = true;
    m_width = SpriteRecord_I32(f, at + 4);
    m_height = SpriteRecord_I32(f, at + 8);
    if (m_width < 0 || m_height < 0) {
        snprintf(why, whySize, "negative size %d x %d", m_width, m_height);
        return false;
    }
    // Stored left, right, bottom, top.
    m_bboxLeft = static_cast<float>(SpriteRecord_I32(f, at + 12));
    m_bboxRight = static_cast<float>(SpriteRecord_I32(f, at + 16));
    m_bboxBottom = static_cast<float>(SpriteRecord_I32(f, at + 20));
    m_bboxTop = static_cast<float>(SpriteRecord_I32(f, at + 24));
    m_transparent = SpriteRecord_I32(f, at + 28) != 0;
    m_smooth = SpriteRecord_I32(f, at + 32) != 0;
    m_preload = SpriteRecord_I32(f, at + 36) != 0;
    m_bboxMode = SpriteRecord_I32(f, at + 40);
    m_collisionKind = SpriteRecord_I32(f, at + 44);
    m_xOrigin = SpriteRecord_I32(f, at + 48);
    m_yOrigin = SpriteRecord_I32(f, at + 52);
    const int32_t legacyCount = SpriteRecord_I32(f, at + 56);

    uint64_t block = at + 60;
    bool countWord = false;
    uint32_t frames = 0;
    uint32_t nineAt = 0;
    // The word at offset 56 has two roles: -1 announces the extended header, any other value is
    // the frame count itself. In a version 2 file a count of 0 means that the real count follows
    // as a separate word.
    if (legacyCount != -1) {
        m_kind = SPRITE_KIND_BITMAP;
        if (legacyCount < 0) {
            snprintf(why, whySize, "frame count %d", legacyCount);
            return false;
        }
        frames = static_cast<uint32_t>(legacyCount);
        countWord = version2 && legacyCount == 0;
    } else {
        if (!f.Has(at, 68) || (version2 && !f.Has(at, 76))) {
            snprintf(why, whySize, "the extended record at offset %u is cut short", at);
            return false;
        }
        const int32_t version = SpriteRecord_I32(f, at + 60);
        m_kind = SpriteRecord_I32(f, at + 64);
        block = at + 68;
        if (version2) {
            f.Read(at + 68, m_playbackSpeed);
            m_playbackSpeedType = SpriteRecord_I32(f, at + 72);
            block = at + 76;
            // Header versions add words one at a time, so block must advance with each. For
            // version 3 the sequence offset is at 76, the nine-slice offset at 80 and the frame
            // count at 84, which puts the entry offsets at 88.
            if (version >= 2) {
                if (!f.Read(block, m_sequenceOffset)) {
                    snprintf(why, whySize, "the record at offset %u is cut short", at);
                    return false;
                }
                block += 4;
            }
            if (version >= 3) {
                if (!f.Read(block, nineAt)) {
                    snprintf(why, whySize, "the record at offset %u is cut short", at);
                    return false;
                }
                block += 4;
            }
            countWord = true;
        }
        m_frameCount = 0;
        if (m_kind != SPRITE_KIND_BITMAP) {
            // Vector and skeleton data are read by their own loaders.
            m_kindBlockOffset = static_cast<uint32_t>(block);
            countWord = false;
        }
    }

    if (m_kind == SPRITE_KIND_BITMAP) {
        // A frame's whole size is a page entry's bounding size, a 16-bit
        // number; a larger record would make masks and copies of gigabytes.
        if (m_width > kSpriteMaxRecordSide || m_height > kSpriteMaxRecordSide) {
            snprintf(why, whySize, "size %d x %d is larger than a page entry describes", m_width, m_height);
            return false;
        }
        if (countWord) {
            if (!f.Read(block, frames)) {
                snprintf(why, whySize, "the frame count at offset %llu lies outside the file",
                         static_cast<unsigned long long>(block));
                return false;
            }
            block += 4;
        }
        // The extra 4 bytes are the mask count that follows the offsets. The product is taken in
        // 64 bits so that a huge frame count cannot wrap around and pass.
        if (!f.Has(block, static_cast<uint64_t>(frames) * 4 + 4)) {
            snprintf(why, whySize, "%u frames do not fit in the file", frames);
            return false;
        }
        uint32_t badOffset = 0;
        if (const int64_t bad = SpriteRecord_ReadEntryOffsets(f, block, frames, m_entryOffsets, &badOffset); bad >= 0) {
            snprintf(why, whySize, "frame %u: the page entry at offset %u lies outside the file",
                     static_cast<uint32_t>(bad), badOffset);
            return false;
        }
        block += 4ull * frames;
        uint32_t masks = 0;
        f.Read(block, masks);
        block += 4;
        m_fileMaskCount = static_cast<int32_t>(std::min<uint32_t>(masks, INT32_MAX));
        m_fileMasks = nullptr;
        if (masks >= 1) {
            // Compared by division: the product of a large size and count runs past 64 bits.
            const uint64_t one = MaskBytes();
            // Has(block, 0) makes sure block is not past the end, otherwise the unsigned
            // subtraction would wrap. The test for one == 0 guards the division.
            const bool fit = masks <= INT32_MAX && f.Has(block, 0) && (one == 0 || masks <= (f.size - block) / one);
            if (!fit) {
                snprintf(why, whySize, "%u masks of %d x %d do not fit in the file", masks, m_width, m_height);
                return false;
            }
            m_maskPerFrame = masks == frames;
            // The masks are used in place inside the loaded file rather than copied, so the file's
            // memory must outlive the sprite's use of them.
            m_fileMasks = f.data + block;
        }
        // Set only after offsets and masks have passed, so a bitmap record rejected before this
        // point leaves a sprite with no frames.
        m_frameCount = static_cast<int32_t>(std::min<uint32_t>(frames, INT32_MAX));
        UpdateCornerDistance();
    }

    // These loaders run after the origin has been read, because the vector loader is given it.
    if (m_kind == SPRITE_KIND_VECTOR && !LoadVectorRecord(block, why, whySize)) return false;
    if (m_kind == SPRITE_KIND_SKELETON && !Sprite_LoadSkeletonRecord(this, at, block, why, whySize)) return false;

    float seqX = 0, seqY = 0;
    if (version2 && m_sequenceOffset != 0 && g_pSpriteSequenceOrigin &&
        g_pSpriteSequenceOrigin(m_sequenceOffset, &seqX, &seqY)) {
        // Truncated toward zero; a value past the integer range keeps its bound.
        auto whole = [](float v) {
            // 12.9 becomes 12, -3.7 becomes -3, and infinity or NaN becomes 0. The clamp is done
            // in double because a float cannot hold 2147483647 and would round it up to a value
            // the cast cannot take.
            return std::isfinite(v) ? static_cast<int32_t>(std::clamp(static_cast<double>(v), -2147483648.0, 2147483647.0))
                                    : 0;
        };
        m_xOrigin = whole(seqX);
        m_yOrigin = whole(seqY);
        // The collision radius is measured around the origin in use.
        if (m_kind == SPRITE_KIND_BITMAP) UpdateCornerDistance();
    }

    if (version2 && nineAt != 0) {
        // The 40 bytes are four borders, the enabled flag and five tile modes, each a 32-bit
        // number. The offset counts from the start of the file, not from this record.
        if (!f.Has(nineAt, 40)) {
            snprintf(why, whySize, "the nine-slice block at offset %u lies outside the file", nineAt);
            return false;
        }
        auto nine = std::make_unique<CNineSliceData>();
        nine->left = SpriteRecord_I32(f, nineAt);
        nine->top = SpriteRecord_I32(f, nineAt + 4);
        nine->right = SpriteRecord_I32(f, nineAt + 8);
        nine->bottom = SpriteRecord_I32(f, nineAt + 12);
        nine->enabled = SpriteRecord_I32(f, nineAt + 16) != 0;
        for (int k = 0; k < 5; ++k) nine->tileModes[k] = SpriteRecord_I32(f, nineAt + 20 + 4 * k);
        nine->geometryDirty = true;
        SetNineSlice(std::move(nine));
    }
    return true;
}

// The kind block of a vector record: u32 format version, from version 8 the
// page entries its bitmaps and ramps name (u32 count, u32 entry offsets),
// then the vector block, which runs at most to the end of the file.
bool CSprite::LoadVectorRecord(uint64_t block, char* why, size_t whySize)
{
    const WadSpan f = Wad_FileSpan();
    uint32_t version = 0;
    if (!f.Read(block, version)) {
        snprintf(why, whySize, "the vector block at offset %llu lies outside the file",
                 static_cast<unsigned long long>(block));
        return false;
    }
    block += 4;
    if (version >= 8) {
        uint32_t entries = 0;
        if (!f.Read(block, entries) || !f.Has(block + 4, static_cast<uint64_t>(entries) * 4)) {
            snprintf(why, whySize, "the vector page entries at offset %llu do not fit in the file",
                     static_cast<unsigned long long>(block));
            return false;
        }
        block += 4;
        uint32_t badOffset = 0;
        // The offsets go into the same list that bitmap frames use, so ResolvePageEntries serves
        // both kinds. For a vector sprite, a position in that list is not a frame number.
        if (const int64_t bad = SpriteRecord_ReadEntryOffsets(f, block, entries, m_entryOffsets, &badOffset);
            bad >= 0) {
            snprintf(why, whySize, "vector page entry %u at offset %u lies outside the file",
                     static_cast<uint32_t>(bad), badOffset);
            return false;
        }
        block += 4ull * entries;
    }
    // The rest of the file is passed as the size limit; checking block first keeps that
    // subtraction from wrapping.
    if (!f.Has(block, 0) || !LoadVectorData(f.data + block, f.size - block, m_xOrigin, m_yOrigin)) {
        snprintf(why, whySize, "damaged vector data at offset %llu", static_cast<unsigned long long>(block));
        return false;
    }
    return true;
}

// The vector is taken by value, so Destroy cannot clear the pixels being handed in. The first
// bitmap sets the sprite's size and the others are not compared with it. An empty list leaves the
// 1 x 1 sprite without frames.
void CSprite::SetBitmapFrames(std::vector<SpriteBitmap> frames, int32_t xOrigin, int32_t yOrigin)
{
    Destroy();
    m_fromDataFile = false;
    m_bitmaps = std::move(frames);
    m_frameCount = static_cast<int32_t>(m_bitmaps.size());
    if (!m_bitmaps.empty()) {
        m_width = m_bitmaps[0].width;
        m_height = m_bitmaps[0].height;
    }
    m_xOrigin = xOrigin;
    m_yOrigin = yOrigin;
    // Textures come first because InitTPEs writes their ids into the entries. The bitmaps are kept
    // afterwards, so UpdateBBox measures them directly instead of reading textures back.
    InitTextures();
    InitTPEs();
    UpdateBBox();
    BuildPreciseMasks();
}

// ---- frames ----

int32_t CSprite::WrapFrame(int64_t frame) const
{
    // With 4 frames, 5 gives 1 and -1 gives 3, since C++ leaves the remainder of -1 negative and
    // the count is added back. Without frames the result is 0, which then names no real frame.
    if (m_frameCount <= 0) return 0;
    int64_t i = frame % m_frameCount;
    if (i < 0) i += m_frameCount;
    return static_cast<int32_t>(i);
}

void CSprite::ResolvePageEntries()
{
    if (m_ownsPageEntries || m_entryOffsets.empty()) return;
    // The lookups are repeated only when the table's generation has moved on. Without that
    // comparison the cached pointers could lead into a table that has since been replaced.
    if (m_pageEntries.size() == m_entryOffsets.size() && m_entriesResolvedFrom == TexturePages_EntriesGeneration())
        return;
    m_pageEntries.resize(m_entryOffsets.size());
    for (size_t i = 0; i < m_entryOffsets.size(); ++i)
        m_pageEntries[i] = m_entryOffsets[i] ? SpritePages_Find(m_entryOffsets[i]) : nullptr;
    m_entriesResolvedFrom = TexturePages_EntriesGeneration();
}

TPageEntry* CSprite::GetPageEntry(int32_t frame)
{
    ResolvePageEntries();
    if (m_pageEntries.empty()) return nullptr;
    // Wraps around the length of the entry list and not m_frameCount, because the two can differ
    // for a vector sprite.
    const int64_t n = static_cast<int64_t>(m_pageEntries.size());
    int64_t i = frame % n;
    if (i < 0) i += n;
    return m_pageEntries[static_cast<size_t>(i)];
}

SpriteFrameTexture CSprite::GetTPE(int32_t frame)
{
    SpriteFrameTexture t;
    if (m_kind == SPRITE_KIND_VECTOR || m_frameCount < 1) return t;
    const int32_t i = WrapFrame(frame);
    // A page entry takes precedence over a plain texture id. The entry may still be null, when the
    // file lists none for this frame, so callers must test it.
    if (HasPageEntries()) t.entry = GetPageEntry(i);
    else if (static_cast<size_t>(i) < m_textures.size()) t.textureId = m_textures[static_cast<size_t>(i)];
    return t;
}

SpriteRect CSprite::GetFrameBBox(int32_t frame)
{
    SpriteRect r;
    // Unlike GetTPE, an index out of range is not wrapped but answered with a default rectangle.
    if (frame < 0 || frame >= m_frameCount) return r;
    // The page entries a vector sprite may list are those of its bitmaps.
    if (m_kind == SPRITE_KIND_VECTOR) return VectorFrameBBox(frame);
    if (HasPageEntries()) {
        const TPageEntry* e = GetPageEntry(frame);
        if (e == nullptr) return r;
        r.left = e->targetX;
        r.top = e->targetY;
        r.right = static_cast<float>(e->targetX + e->sourceWidth);
        r.bottom = static_cast<float>(e->targetY + e->sourceHeight);
        return r;
    }
    int32_t l, t, rr, b;
    if (static_cast<size_t>(frame) < m_bitmaps.size() && m_bitmaps[static_cast<size_t>(frame)].ComputeBBox(l, t, rr, b))
        r = SpriteRect{static_cast<float>(l), static_cast<float>(t), static_cast<float>(rr), static_cast<float>(b)};
    return r;
}

// ---- textures ----

void CSprite::FreeTextures()
{
    for (int32_t& id : m_textures) {
        if (id >= 0) GR_Texture_Free(id);
        // Resetting the id means a second call frees nothing twice, which matters because both
        // Destroy and InitTextures come through here.
        id = -1;
    }
}

void CSprite::InitTextures()
{
    FreeTextures();
    // A sprite that uses the file's shared pages has no textures of its own to create.
    if (HasPageEntries() && !m_ownsPageEntries) return;
    m_textures.assign(static_cast<size_t>(std::max(m_frameCount, 0)), -1);
    for (size_t i = 0; i < m_textures.size() && i < m_bitmaps.size(); ++i) {
        const SpriteBitmap& b = m_bitmaps[i];
        // A frame without pixels keeps the id -1 and still holds its place, so the texture list
        // stays parallel to the frames.
        if (b.width <= 0 || b.height <= 0) continue;
        m_textures[i] = GR_Texture_Create(b.width, b.height, b.pixels.data(), b.pixels.size() * 4, 6);
        if (m_preload && m_textures[i] >= 0) GR_Texture_Preload(m_textures[i]);
    }
}

void CSprite::InitTPEs()
{
    if (HasPageEntries() && !m_ownsPageEntries) return;
    // Nine-slice geometry cached for the old entries maps onto their pages.
    if (m_nineSlice) m_nineSlice->geometryDirty = true;
    // Script handles to the old entries must go first, because the assignment below overwrites or
    // moves those entries.
    SpriteClass_ForgetEntries(m_ownedEntries);
    m_ownedEntries.assign(m_bitmaps.size(), TPageEntry{});
    m_pageEntries.assign(m_bitmaps.size(), nullptr);
    for (size_t i = 0; i < m_bitmaps.size(); ++i) {
        TPageEntry& e = m_ownedEntries[i];
        const int16_t w = static_cast<int16_t>(m_bitmaps[i].width), h = static_cast<int16_t>(m_bitmaps[i].height);
        e.sourceWidth = e.targetWidth = e.boundingWidth = w;
        e.sourceHeight = e.targetHeight = e.boundingHeight = h;
        // A missing texture survives the 16-bit store: -1 masked to 65535 and cast to int16_t is
        // -1 again.
        e.texturePage = static_cast<int16_t>(i < m_textures.size() ? m_textures[i] & 0xFFFF : -1);
        // Points into m_ownedEntries, so that vector must not grow or shrink without this list
        // being rebuilt.
        m_pageEntries[i] = &e;
    }
    // From here on ResolvePageEntries leaves the entries alone instead of looking up file offsets.
    m_ownsPageEntries = true;
}

bool CSprite::MakeBitmapsFromTextures()
{
    if (m_kind != SPRITE_KIND_BITMAP) return false;
    m_bitmaps.clear();
    for (int32_t i = 0; i < m_frameCount; ++i) {
        std::unique_ptr<SpriteBitmap> b = GenerateBitmapDataForFrame(i);
        // Stops at the first frame that cannot be read. The frames made before it remain in
        // m_bitmaps, so the caller must look at the result or clear them.
        if (!b) return false;
        m_bitmaps.push_back(std::move(*b));
    }
    return true;
}

// Rebuilds one frame at its full size from the texture page that holds its trimmed and possibly
// scaled picture. Returns null when the frame has no entry, its page is unavailable or in another
// format, or its rectangle does not fit the page.
std::unique_ptr<SpriteBitmap> CSprite::GenerateBitmapDataForFrame(int32_t frame)
{
    if (m_kind != SPRITE_KIND_BITMAP || frame < 0 || frame >= m_frameCount) return nullptr;
    const TPageEntry* e = GetPageEntry(frame);
    if (e == nullptr) return nullptr;
    // The pixels are needed now: the page is decoded if it was not yet.
    CTexture* t = GR_Texture_Get(e->texturePage, false, true, true);
    // A page that could not be loaded stands in with the fallback image for
    // drawing; its pixels are not this frame's.
    if (t == nullptr || t->texture == nullptr || t->borrowed) return nullptr;
    const GRTexture* native = t->texture;
    // The copying below assumes four bytes per pixel, so a page in another format is refused.
    if (native->format != 6) {
        Error_Report("GenerateBitmapDataForFrame() - can't use texture with format %s, must be %s",
                     native->format == 6 ? "surface_rgba8unorm" : "another format", "surface_rgba8unorm");
        return nullptr;
    }
    // The source rectangle from the texture's pixels.
    const int32_t sw = e->sourceWidth, sh = e->sourceHeight;
    // The pixel lambda reads without bounds checks and relies on this test for the whole source
    // rectangle.
    if (sw <= 0 || sh <= 0 || e->sourceX < 0 || e->sourceY < 0 || e->sourceX + sw > native->width ||
        e->sourceY + sh > native->height)
        return nullptr;
    // The page's CPU copy when it keeps one, else the rectangle read back from the GPU.
    struct ReadBlock {
        // Owned by this function; the destructor frees the block on whichever return is taken.
        uint8_t* p = nullptr;
        ~ReadBlock() { MEM_FREE(p); }
    } read;
    const uint8_t* base = native->pixels;
    size_t stride = static_cast<size_t>(native->width);
    int32_t baseX = e->sourceX, baseY = e->sourceY;
    if (base == nullptr) {
        read.p = GR_Texture_ReadPixels(const_cast<GRTexture*>(native), e->sourceX, e->sourceY, sw, sh);
        if (read.p == nullptr) return nullptr;
        base = read.p;
        // The block read back holds just the source rectangle, so rows are sw pixels apart and
        // start at 0 instead of at the entry's place on the page.
        stride = static_cast<size_t>(sw);
        baseX = baseY = 0;
    }
    // Hides which of the two layouts is in use. For a source at (100, 50) on a page 1024 wide,
    // pixel (2, 1) is at index 51 * 1024 + 102; in a block read back with sw 32 it is at 34.
    auto pixel = [&](int32_t x, int32_t y) {
        uint32_t v;
        memcpy(&v, base + (static_cast<size_t>(baseY + y) * stride + static_cast<size_t>(baseX + x)) * 4, 4);
        return v;
    };
    // The bitmap is the whole frame in frame pixels (what the sprite's size,
    // box and masks count in): the target rectangle at its place, resampled
    // from the source texels when the page holds the frame at another scale.
    const int32_t tw = e->targetWidth, th = e->targetHeight;
    const float sx = static_cast<float>(tw) / static_cast<float>(sw),
                sy = static_cast<float>(th) / static_cast<float>(sh);
    // The frame is at least as large as its target rectangle, even if the entry states a smaller
    // bounding size.
    const int64_t ow64 = std::max<int64_t>(e->boundingWidth, tw);
    const int64_t oh64 = std::max<int64_t>(e->boundingHeight, th);
    // A damaged entry (a target far larger than its source) would ask for
    // gigabytes here; no frame is larger than the largest image a page holds.
    if (ow64 > kSpriteMaxFrameSide || oh64 > kSpriteMaxFrameSide) {
        ErrorConsole_Output("GenerateBitmapDataForFrame() - frame %d of sprite %s would be %lld x %lld pixels\n", frame,
                            m_name ? m_name : "", static_cast<long long>(ow64), static_cast<long long>(oh64));
        return nullptr;
    }
    const int32_t ow = static_cast<int32_t>(ow64), oh = static_cast<int32_t>(oh64);
    auto out = std::make_unique<SpriteBitmap>(ow, oh, 0u);
    int32_t ox = e->targetX, oy = e->targetY;
    // Pushes a target that overhangs back inside: 60 pixels at x 10 in a 64-pixel frame would end
    // at 70, so ox becomes 4. A negative target position is not moved, which is why the loops test
    // ox + x and oy + y.
    if (ox + tw > ow) ox = ow - tw;
    if (oy + th > oh) oy = oh - th;
    if (tw == sw && th == sh) {
        for (int32_t y = 0; y < sh; ++y)
            for (int32_t x = 0; x < sw; ++x)
                if (ox + x >= 0 && oy + y >= 0) out->At(ox + x, oy + y) = pixel(x, y);
        return out;
    }
    // Nearest-neighbour resampling into the target rectangle.
    const float stepY = sy > 0 ? 1.0f / sy : 1.0f, stepX = sx > 0 ? 1.0f / sx : 1.0f;
    float fy = 0;
    for (int32_t y = 0; y < th; ++y, fy += stepY) {
        // The sum of float steps can round up to sh at the far end, so the row is held at the last
        // valid one.
        const int32_t row = std::min(static_cast<int32_t>(fy), sh - 1);
        float fx = 0;
        for (int32_t x = 0; x < tw; ++x, fx += stepX) {
            const int32_t col = std::min(static_cast<int32_t>(fx), sw - 1);
            if (ox + x >= 0 && oy + y >= 0) out->At(ox + x, oy + y) = pixel(col, row);
        }
    }
    return out;
}

// ---- boxes ----

void CSprite::UpdateCornerDistance()
{
    if (m_kind == SPRITE_KIND_VECTOR && m_vector) {
        UpdateVectorCornerDistance();
        return;
    }
    const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
    const float xo = static_cast<float>(m_xOrigin), yo = static_cast<float>(m_yOrigin);
    // The result is the distance from the origin to the farthest of the four corners, rounded up
    // so the circle covers the whole frame. A 32 x 32 sprite with origin (16, 16) gives 22.63,
    // stored as 23.
    int32_t best = 0;
    for (float cx : {0.0f, w})
        for (float cy : {0.0f, h}) {
            const float dx = cx - xo, dy = cy - yo;
            // A data file's size or origin can put a corner past what an int holds.
            const double distance = std::ceil(std::sqrt(double(dx) * dx + double(dy) * dy));
            best = std::max(best, distance >= double(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(distance));
        }
    m_cornerDistance = best;
}

void CSprite::UpdateBBox()
{
    // Done before the early returns because the distance depends on size and origin, so it is
    // needed in manual mode too.
    UpdateCornerDistance();
    if (m_bboxMode == BBOX_MODE_MANUAL) return;
    if (!m_transparent || m_bboxMode == BBOX_MODE_FULL) {
        m_bboxLeft = m_bboxTop = 0;
        m_bboxRight = static_cast<float>(m_width - 1);
        m_bboxBottom = static_cast<float>(m_height - 1);
        return;
    }
    if (m_frameCount == 0) {
        m_bboxLeft = m_bboxTop = m_bboxRight = m_bboxBottom = 0;
        return;
    }
    // A vector sprite's automatic box is its timeline's bounds.
    if (m_kind == SPRITE_KIND_VECTOR && TakeTimelineBBox()) return;
    // A sprite without bitmaps gets them only for this measurement, and they are dropped again at
    // the end. Bitmaps that were already there are the sprite's own and stay.
    const bool madeHere = m_bitmaps.empty() && m_kind == SPRITE_KIND_BITMAP;
    if (madeHere) MakeBitmapsFromTextures();
    if (!m_bitmaps.empty()) {
        int32_t l = m_width - 1, t = m_height - 1, r = 0, b = 0;
        for (const SpriteBitmap& bm : m_bitmaps) {
            int32_t bl, bt, br, bb;
            if (!bm.ComputeBBox(bl, bt, br, bb)) continue;
            // The box is the union over all frames: columns 4 to 10 in one and 2 to 8 in another
            // give 2 to 10. Fully transparent frames were skipped above and do not widen it.
            l = std::min(l, bl);
            t = std::min(t, bt);
            r = std::max(r, br);
            b = std::max(b, bb);
        }
        m_bboxLeft = static_cast<float>(l);
        m_bboxTop = static_cast<float>(t);
        m_bboxRight = static_cast<float>(r);
        m_bboxBottom = static_cast<float>(b);
    }
    if (madeHere) m_bitmaps.clear();
}

SpriteRect CSprite::ComputeBBox(float sx, float sy) const
{
    const float e = g_GameOptions.inclusiveBoundingBoxes ? 1.0f : 0.0f;
    // Stored edges are inclusive, so the far ones move out by one before scaling. With box 0 to
    // 31, origin 16 and scale 2, the result runs from -32 to 32, and the inclusive option then
    // takes 1 off, giving 31.
    float left = m_bboxLeft, top = m_bboxTop, right = m_bboxRight + 1, bottom = m_bboxBottom + 1;
    const float ax = std::fabs(sx), ay = std::fabs(sy);
    if (m_kind == SPRITE_KIND_BITMAP && NineSliceEnabled()) {
        const CNineSliceData& n = *m_nineSlice;
        // One axis through the stretched slices: borders lo and hi of size
        // `size`, drawn scaled to `scaled`.
        // `start`: v is the near side of a pixel. Where the borders meet
        // (no centre in the frame), such a pixel is the far border's and the
        // far side of the pixel before it the near border's.
        auto map = [](float v, float lo, float hi, float size, float scaled, bool start) {
            // Borders keep their pixel size and only the centre stretches. With size 32, both
            // borders 8 and scaled 64, the centre is 48: v 8 stays 8, v 16 becomes 32 and v 32
            // becomes 64.
            const float first = lo > scaled ? scaled : lo;
            const float centre = (lo > scaled || scaled < lo + hi) ? 0.0f : scaled - (lo + hi);
            const bool far = v >= size - hi;
            if (v <= lo && !(start && far)) return v;
            if (far) return v - (size - hi) + first + centre;
            // Reached only for v strictly between the borders, so the divisor is above zero.
            return (v - lo) / (size - hi - lo) * centre + first;
        };
        const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
        const float ws = w * ax, hs = h * ay;
        // The borders as the draw takes them: within the frame, the far one
        // cut where the near one leaves off.
        auto within = [](int32_t nearBorder, int32_t farBorder, int32_t size, float& lo, float& hi) {
            // The near border has priority: in a frame of 10, borders 7 and 6 become 7 and 3, so
            // together they never exceed the frame.
            const int32_t n = std::clamp(nearBorder, 0, std::max(size, 0));
            lo = static_cast<float>(n);
            hi = static_cast<float>(std::clamp(farBorder, 0, std::max(size, 0) - n));
        };
        float L, R, T, B;
        within(n.left, n.right, m_width, L, R);
        within(n.top, n.bottom, m_height, T, B);
        // When the sprite is drawn smaller than its borders, map can overshoot: borders 8 and 8
        // scaled to 12 give 16 for the far edge, which the min cuts to 12. The origin scales with
        // the whole sprite, not with the slices.
        left = std::min(map(left, L, R, w, ws, true), ws) - m_xOrigin * ax;
        right = std::min(map(right, L, R, w, ws, false), ws) - m_xOrigin * ax;
        top = std::min(map(top, T, B, h, hs, true), hs) - m_yOrigin * ay;
        bottom = std::min(map(bottom, T, B, h, hs, false), hs) - m_yOrigin * ay;
    } else {
        left = (left - m_xOrigin) * ax;
        right = (right - m_xOrigin) * ax;
        top = (top - m_yOrigin) * ay;
        bottom = (bottom - m_yOrigin) * ay;
    }
    // Everything above used absolute scales, so a negative one is applied here as a mirror around
    // the origin. That reverses the edges, and the swaps below restore their order: 0 to 64 turns
    // into -64 to 0.
    if (sx < 0) {
        left = -left;
        right = -right;
    }
    if (sy < 0) {
        top = -top;
        bottom = -bottom;
    }
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    return SpriteRect{left, top, right - e, bottom - e};
}

void CSprite::SetNineSlice(std::shared_ptr<CNineSliceData> nineSlice) { m_nineSlice = std::move(nineSlice); }

// ---- box and alpha settings ----

void CSprite::SetBBoxMode(uint32_t mode)
{
    // The parameter is unsigned, so a negative mode arrives as a huge number and is ignored.
    // Switching to manual keeps the current box, because UpdateBBox returns before changing it.
    if (mode > BBOX_MODE_MANUAL || static_cast<int32_t>(mode) == m_bboxMode) return;
    m_bboxMode = static_cast<int32_t>(mode);
    UpdateBBox();
}

void CSprite::SetBBox(float left, float top, float right, float bottom)
{
    // Other modes compute the box themselves, so the mode must be set to manual before this call
    // has an effect.
    if (m_bboxMode != BBOX_MODE_MANUAL) return;
    m_bboxLeft = left;
    m_bboxTop = top;
    m_bboxRight = right;
    m_bboxBottom = bottom;
}

void CSprite::SetAlphaFromSprite(CSprite* source)
{
    if (source == nullptr || source->m_frameCount <= 0) return;
    // The masking needs pixels in memory and textures of the sprite's own. Frames on the file's
    // shared pages have neither, so both sprites must be duplicates or made at run time.
    if (HasPageEntries() && !m_ownsPageEntries) {
        Error_Report("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
        return;
    }
    if (source->HasPageEntries() && !source->m_ownsPageEntries) {
        Error_Report("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
        return;
    }
    for (int32_t i = 0; i < m_frameCount; ++i) {
        // A shorter source repeats: with 2 source frames, destination frames 0 to 4 use 0, 1, 0,
        // 1, 0.
        const size_t from = static_cast<size_t>(i % source->m_frameCount);
        if (static_cast<size_t>(i) >= m_bitmaps.size() || from >= source->m_bitmaps.size()) continue;
        m_bitmaps[static_cast<size_t>(i)].SetAlphaFrom(source->m_bitmaps[from]);
    }
    // Only the bitmaps have changed so far, so they are uploaded again. The entries follow because
    // the texture ids are new, and handles scripts held to the old entries stop naming anything.
    InitTextures();
    InitTPEs();
}
