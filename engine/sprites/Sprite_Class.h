// One sprite asset: size, origin, bounding box, collision settings, animation
// speed and, per frame, where its pixels are (a texture-page entry of the
// data file, or a bitmap with a texture and a page entry of its own). The
// sprite table owns every CSprite; scripts name them by index. Also the
// collision masks (one bit per pixel, rows of (width + 7) >> 3 bytes, the
// leftmost pixel in the most significant bit), the per-pixel collision tests
// and the drawing operations.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "data/TexturePages.h"
#include "sprites/Sprite_Bitmap.h"

class CInstance;
class ZBObjectBase;
struct MaskPlacement;
struct TileQuad;
struct VectorData;

// The origin of the sequence whose record lies at that offset of the game
// data (false: none readable); a sprite with its own sequence takes it when
// loaded. The sequence module answers it.
// Filled by runner/Run_SequenceHooks.cpp (Run_InstallSequenceHooks).
extern bool (*g_pSpriteSequenceOrigin)(uint32_t sequenceOffset, float* x, float* y);
// The speed and speed type of the frame sequence at that offset of the data
// file: set, the sequence takes speed and type; else they are read from it.
// False when there is no sequence there.
extern bool (*g_pSpriteSequenceSpeed)(uint32_t sequenceOffset, bool set, float* speed, int32_t* type);

// The data file's page entry at a file offset (its page number turned into
// the page's texture id); null when the page-entry table has none there.
TPageEntry* SpritePages_Find(uint32_t offset);

enum : int32_t { SPRITE_KIND_BITMAP = 0, SPRITE_KIND_VECTOR = 1, SPRITE_KIND_SKELETON = 2 };
enum : int32_t { BBOX_MODE_AUTOMATIC = 0, BBOX_MODE_FULL = 1, BBOX_MODE_MANUAL = 2 };
enum : int32_t { MASK_SHAPE_PRECISE = 0, MASK_SHAPE_RECTANGLE = 1, MASK_SHAPE_ELLIPSE = 2, MASK_SHAPE_DIAMOND = 3 };

enum : int32_t {
    NINESLICE_STRETCH = 0, NINESLICE_REPEAT = 1, NINESLICE_MIRROR = 2, NINESLICE_SINGLE = 3, NINESLICE_HIDE = 4,
};

// The tiled nine-slice geometry of one frame at one drawn size: positions
// relative to the drawn rectangle's top-left corner (with the size's signs)
// and texture coordinates, one pair per vertex, three vertices a triangle.
struct NineSliceCache {
    float width = 0, height = 0;  // the drawn size it was built for (signed)
    int32_t sprite = -1, frame = -1;
    float xOrigin = 0, yOrigin = 0;  // the sprite's origin scaled to that size, with its signs
    std::vector<float> positions;    // x, y per vertex
    std::vector<float> uvs;          // u, v per vertex

    int32_t Count() const { return static_cast<int32_t>(positions.size() / 2); }
    void AddVertex(float x, float y, float u, float v);
};

class CSprite;

// The struct that shows a sprite's nine-slice settings to scripts, null while
// none does (the struct forgets itself when it goes). Copied settings are
// shown by a struct of their own.
struct NineSliceFaceLink {
    ZBObjectBase* object = nullptr;

    NineSliceFaceLink() = default;
    NineSliceFaceLink(const NineSliceFaceLink&) {}
    NineSliceFaceLink& operator=(const NineSliceFaceLink&) { return *this; }
};

// Nine-slice settings: border widths and whether the sprite draws in nine slices.
struct CNineSliceData {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool enabled = false;
    int32_t tileModes[5] = {0, 0, 0, 0, 0};  // left, top, right, bottom, centre
    bool geometryDirty = true;                // set by every setting but "enabled"
    NineSliceCache cache;
    NineSliceFaceLink face;

    // Draws the frame into a width x height rectangle (signed: negative
    // mirrors that axis), placed by the sprite's origin scaled to that size
    // unless originIgnored, turned by the angle (degrees) about (x, y).
    void Draw(float x, float y, float width, float height, float angle, uint32_t colour, float alpha, int32_t frame,
              CSprite* sprite, bool originIgnored);
    // Rebuilds the tiled geometry for the frame at that drawn size.
    void BuildGeometry(float width, float height, int32_t frame, CSprite* sprite);
    // Draws the cached geometry (valid for the sprite).
    void DrawCached(float x, float y, float angle, uint32_t colour, float alpha, CSprite* sprite, bool originIgnored);
};

struct SpriteRect {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// What a frame is drawn from: a page entry, else a whole texture (-1: none).
struct SpriteFrameTexture {
    TPageEntry* entry = nullptr;
    int32_t textureId = -1;
};

class CSprite {
public:
    CSprite();
    virtual ~CSprite();

    // Back to the constructed state; speed, speed type, the data-file mark
    // and the stored masks stay.
    void Destroy();

    // Fills the sprite from its "SPRT" record; false (the caller reports)
    // with the reason in `why` when the record does not lie whole inside the
    // file.
    bool LoadFromChunk(uint32_t recordOffset, bool version2, char* why, size_t whySize);
    // Makes the sprite a run-time bitmap sprite of these frames (all of the
    // first frame's size): textures, page entries, box and precise masks.
    void SetBitmapFrames(std::vector<SpriteBitmap> frames, int32_t xOrigin, int32_t yOrigin);

    // Frames: the index wraps with a positive modulo.
    int32_t WrapFrame(int64_t frame) const;
    bool HasPageEntries() const { return !m_pageEntries.empty() || !m_entryOffsets.empty(); }
    TPageEntry* GetPageEntry(int32_t frame);
    SpriteFrameTexture GetTPE(int32_t frame);
    SpriteRect GetFrameBBox(int32_t frame);

    void FreeTextures();
    void InitTextures();
    void InitTPEs();
    bool MakeBitmapsFromTextures();
    std::unique_ptr<SpriteBitmap> GenerateBitmapDataForFrame(int32_t frame);

    void UpdateCornerDistance();
    void UpdateBBox();
    // An instance's box relative to its position before rotation.
    SpriteRect ComputeBBox(float xScale, float yScale) const;
    // Attaches (or with null detaches) the nine-slice settings, which scripts
    // may share through a nine-slice struct.
    void SetNineSlice(std::shared_ptr<CNineSliceData> nineSlice);

    // Vector data: reads the block of `length` bytes (the sprite's frame
    // count, size, box, masks and corner distance follow from it); false
    // with a console line when it is damaged, the sprite unchanged.
    bool LoadVectorData(const uint8_t* block, size_t length, int32_t xOrigin, int32_t yOrigin);
    // A ".zbs" file from the save area, else the bundle; on success the
    // sprite is a run-time vector sprite, on failure it is unchanged.
    bool LoadVectorFile(const char* path, int32_t xOrigin, int32_t yOrigin);
    void FreeVectorData();
    // The timeline frame's bounds; all zero for a frame the timeline lacks.
    SpriteRect VectorFrameBBox(int32_t frame) const;
    // Makes the box the timeline's bounds; false without vector data.
    bool TakeTimelineBBox();
    // The box from a timeline's bounds (left, right, top, bottom).
    void SetBBoxToBounds(const float* bounds);

    // Run-time loading, copies and captures (the sprite keeps its name and
    // index). LoadFromPixels cuts w x h RGBA pixels into `frames` frames side
    // by side (each w / frames wide); false when they make no frame.
    bool LoadFromPixels(const uint8_t* rgba, int32_t w, int32_t h, int32_t frames, bool precise,
                        bool removeBackground, bool smooth, int32_t xOrigin, int32_t yOrigin);
    // Makes this sprite a copy of a bitmap sprite: a sprite of the data file
    // shares its page entries, others copy their frames.
    void Assign(CSprite* source);
    // Appends the source's frames, resized to this sprite's size; reports and
    // changes nothing on a sprite of the data file.
    void AddFromSprite(CSprite* source);
    // Appends one frame, resized to the sprite's size (the first frame sets it).
    void AddFromSurface(SpriteBitmap bitmap);
    // Replaces the frames by this one.
    void CreateFromBitmap(SpriteBitmap bitmap, int32_t collisionKind, bool transparent, bool smooth, bool preload,
                          int32_t xOrigin, int32_t yOrigin);
    // A copy of the frame's own bitmap; null without one.
    std::unique_ptr<SpriteBitmap> GetFrameBitmap(int32_t frame) const;
    // Frame i of the sprite as a bitmap: its own, else read back from its page.
    std::unique_ptr<SpriteBitmap> CopyFrameBitmap(int32_t frame);

    // Box and alpha settings.
    void SetBBoxMode(uint32_t mode);
    void SetBBox(float left, float top, float right, float bottom);
    void SetAlphaFromSprite(CSprite* source);

    // Collision masks.
    const uint8_t* GetMaskData(int64_t frame) const;
    bool TestMaskBit(int32_t x, int32_t y, const uint8_t* mask) const;
    // Counted in 64 bits: the widest frame of a data file has a row of 2^28 bytes.
    int32_t MaskRowBytes() const { return static_cast<int32_t>((static_cast<int64_t>(m_width) + 7) >> 3); }
    size_t MaskBytes() const;
    void SetCollisionMask(bool separate, int32_t bboxMode, const SpriteRect& box, int32_t shape, uint32_t tolerance);
    void BuildFrameMask(const uint8_t* other, uint8_t* mask, const SpriteBitmap* bitmap, int32_t shape) const;
    void BuildPreciseMasks();
    void BuildVectorMasks(const uint8_t* const* blobs, const uint32_t* lengths, int32_t count);
    void FreeMasks();
    // Drops the stored masks (those of frames the sprite no longer has): the
    // masks built for its new frames are one per frame.
    void ForgetFileMasks();
    static bool TileCollisionEllipse(const float rect[4][2], float x1, float y1, float x2, float y2);
    static bool TileCollisionLine(const float rect[4][2], float x1, float y1, float x2, float y2);

    // Per-pixel tests (the caller has met the boxes already).
    bool CollisionSprite(const MaskPlacement& self, CSprite* other, const MaskPlacement& b);
    bool CollisionSpriteAlt(const MaskPlacement& self, CSprite* other, const MaskPlacement& b);
    bool CollisionPoint(const MaskPlacement& m, int32_t px, int32_t py);
    bool CollisionRectangle(const MaskPlacement& m, int32_t left, int32_t top, int32_t right, int32_t bottom);
    bool CollisionLine(const MaskPlacement& m, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    bool CollisionEllipse(const MaskPlacement& m, int32_t left, int32_t top, int32_t right, int32_t bottom);

    // Drawing (angles in degrees, colours 0x00BBGGRR, alpha 0..1).
    void Draw(float frame, float x, float y, float xScale, float yScale, float angle, uint32_t colour, float alpha);
    void DrawSimple(float frame, float x, float y);
    void DrawInstance(CInstance* instance);
    void DrawInstanceSimple(CInstance* instance);
    void DrawGeneral(int32_t frame, float left, float top, float width, float height, float x, float y, float xScale,
                     float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
    void DrawPart(int32_t frame, float left, float top, float width, float height, float x, float y, float xScale,
                  float yScale, uint32_t colour, float alpha);
    void DrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 uint32_t colour, float alpha);
    void DrawStretched(int32_t frame, float x, float y, float width, float height, uint32_t colour, float alpha);
    void DrawTiled(int32_t frame, float x, float y, float xScale, float yScale, bool tileX, bool tileY, float left,
                   float top, float width, float height, uint32_t colour, float alpha);

    // Built masks (run time) take precedence over the stored ones.
    std::vector<std::vector<uint8_t>> m_builtMasks;
    bool m_masksBuilt = false;
    std::vector<SpriteBitmap> m_bitmaps;
    std::vector<int32_t> m_textures;  // texture ids the sprite made, -1 for a freed one
    // Page entries: those of the data file are named by their file offset and
    // found in the page-entry table on first use; owned ones live here.
    std::vector<uint32_t> m_entryOffsets;
    std::vector<TPageEntry*> m_pageEntries;
    uint64_t m_entriesResolvedFrom = 0;  // the entry table's generation they were resolved in
    std::vector<TPageEntry> m_ownedEntries;
    bool m_ownsPageEntries = false;
    const uint8_t* m_fileMasks = nullptr;
    int32_t m_fileMaskCount = 0;
    bool m_maskPerFrame = true;
    std::shared_ptr<CNineSliceData> m_nineSlice;
    std::shared_ptr<VectorData> m_vector;  // vector sprites
    const char* m_name = nullptr;  // the table's string
    int32_t m_index = 0;

    int32_t m_bboxMode = BBOX_MODE_AUTOMATIC;
    float m_bboxLeft = 0, m_bboxTop = 0, m_bboxRight = 0, m_bboxBottom = 0;
    int32_t m_frameCount = 0;
    int32_t m_width = 1, m_height = 1;
    int32_t m_xOrigin = 0, m_yOrigin = 0;
    int32_t m_cornerDistance = 0;
    float m_playbackSpeed = 30.0f;
    int32_t m_playbackSpeedType = 0;  // 0 frames per second, 1 frames per game frame
    int32_t m_kind = SPRITE_KIND_BITMAP;
    bool m_fromDataFile = false;
    int32_t m_collisionKind = 1;  // 0 box, 1 precise, 2 rotated rectangle
    bool m_transparent = true, m_smooth = false, m_preload = true;
    // Blocks the loaders of other kinds read later (absolute file offsets, 0: none).
    uint32_t m_kindBlockOffset = 0;
    uint32_t m_sequenceOffset = 0;

private:
    void ResolvePageEntries();
    // Destroy, keeping the name and index of the table's slot.
    void ResetKeepingSlot();
    // ResetKeepingSlot, then the settings of a sprite made at run time.
    void ResetAsRuntime(int32_t w, int32_t h, int32_t xOrigin, int32_t yOrigin, bool transparent, bool smooth,
                        bool preload, int32_t collisionKind);
    // Textures, page entries, box and masks from the frame bitmaps.
    void RebuildFromBitmaps();
    bool NineSliceEnabled() const { return m_nineSlice && m_nineSlice->enabled; }
    bool NineSliceRefused() const;
    bool LoadVectorRecord(uint64_t block, char* why, size_t whySize);
    void TakeVectorData(std::unique_ptr<VectorData> data, int32_t xOrigin, int32_t yOrigin);
    // The corner distance of a vector sprite, over its timeline's bounds.
    void UpdateVectorCornerDistance();
    void DrawSimpleFrame(int32_t index, float x, float y, int32_t errorEntry, int32_t errorId);
};
