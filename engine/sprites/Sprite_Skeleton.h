// Skeletal sprites: the skeleton data, atlas and page textures of a sprite of
// the skeleton kind, loaded from a ".json" skeleton and its ".atlas" beside
// it (page images from the atlas's folder) or from the texts of a sprite
// record (scrambled, pages on the sprite's page entries), and the questions
// that need only the sprite. Instances keep their own poses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/TexturePages.h"
#include "sys/skeleton/Skeleton.h"

class CSprite;

// The renderer object of one atlas page.
struct SkeletonPageRef {
    TPageEntry* pageEntry = nullptr;  // preset pages: the texture is the entry's
    int32_t textureId = -1;
    int32_t notOwned = 0;  // non-zero: the texture belongs to something else
    // Pages of a sprite record: the sprite's page entry of that index, found
    // when asked (the entries may be read after the record).
    CSprite* owner = nullptr;
    int32_t entryIndex = -1;
    // A custom attachment's: the sprite and frame its texture was taken from
    // (-1: none). A run-time sprite's texture goes with the sprite, and its
    // id is handed to the next texture made.
    int32_t sprite = -1, frame = 0;
};
// The page's entry (null for pages with their own texture).
TPageEntry* SkeletonPage_Entry(const SkelAtlasPage& page);
// The page's texture: its entry's, else its own (-1 without either).
int32_t SkeletonPage_Texture(const SkelAtlasPage& page);

// The key the sprite record's skeleton texts are scrambled with (each text
// starts with it); shared with the packer.
constexpr uint8_t SKELETON_TEXT_KEY = 0x2F;

// Unscrambles (or, with scramble set, scrambles) a text in place.
void Skeleton_UnscrambleText(uint8_t* text, size_t length, bool scramble = false);

struct CSkeletonSprite {
    std::string m_error;  // the reader's last error text
    SkelData* m_data = nullptr;
    SkelAtlas* m_atlas = nullptr;
    SkelClipping* m_clipper = nullptr;
    bool m_premultiplied = false;

    ~CSkeletonSprite() { Free(); }
    // path: a ".json" file, loaded at once (request -1). Asynchronous adds are
    // one texture-load request of their own (Sprite_AddSkeletonExt), so any
    // other request id is refused here.
    bool Load(const char* path, int32_t request);
    bool LoadFromFiles(const std::string& base, const std::string& folder);
    // Atlas and JSON texts already read; page images from the folder ("Error: %s" on failure).
    bool LoadFromTexts(const char* atlas, size_t atlasLength, const char* json, size_t jsonLength,
                       const std::string& folder);
    // Sprite record texts: JSON text then atlas text, scrambled, unscrambled in place.
    bool LoadFromMemory(uint8_t* json, size_t jsonLength, size_t atlasLength, int32_t unused, int32_t pageWidth,
                        int32_t pageHeight, TPageEntry* entry);
    // entries: one per page; or, with an owner, pages take the owner's page
    // entries of their index (entries not read).
    bool LoadFromMemoryPages(uint8_t* json, size_t jsonLength, size_t atlasLength, const int32_t* pageSizes,
                             int32_t pageCount, TPageEntry* const* entries, CSprite* owner = nullptr);
    void Free();
    bool IsValid() const { return m_data != nullptr && m_atlas != nullptr; }
    int32_t GetAtlasPageCount() const;
    int32_t GetAtlasPageTexture(int32_t page) const;
    bool IsPremultiplied() const { return m_premultiplied; }

    std::vector<std::string> ListAnimations() const;
    std::vector<std::string> ListBones() const;
    std::vector<std::string> ListSkins() const;
    std::vector<std::string> ListSlots() const;
    // Per slot: name, bone name, setup attachment name ("(none)" without one).
    struct SlotInfo {
        std::string name, bone, attachment;
    };
    std::vector<SlotInfo> GetSlotData() const;
    // Names of the attachments any skin has for the slot, sorted, no repeats.
    std::vector<std::string> GetInfo(const char* slot) const;
    // Batches the posed skeleton's slots in draw order, tinted by colour
    // (0x00BBGGRR) and alpha, turned by angle degrees about (cx, cy).
    void DrawSkeleton(const Skel* skeleton, uint32_t colour, float alpha, float angle, float cx, float cy);

private:
    bool Build(const char* atlasText, size_t atlasLength, const char* json, size_t jsonLength,
               const std::string& directory);
};

// Skeletons of the data file's sprite records that could not be read while
// the game loaded: how many, and the last one's "Spine Error Detected" line.
// The start-up clears them before the chunks are read and reports them after.
int32_t SkeletonLoad_ErrorCount();
const std::string& SkeletonLoad_LastError();
void SkeletonLoad_ClearErrors();

// Splits "folder/name.json" into the base name (no extension) and the folder
// (up to and including the last separator, '/' or '\\'; empty without one).
void Skeleton_SplitPath(const char* path, std::string* base, std::string* folder);

// Width and height of the setup pose (else of the first animation that shows
// an attachment at its start); false when nothing shows.
bool SkeletonSprite_ComputeSize(const CSkeletonSprite* skeleton, int32_t* width, int32_t* height);

// The skeleton of a sprite of the skeleton kind (null otherwise).
CSkeletonSprite* Sprite_GetSkeleton(const CSprite* sprite);
// Whether a skeletal sprite still holds the data of that address and serial
// (states kept over data a sprite has since let go of must not read it).
bool SkeletonSprite_HoldsData(const SkelData* data, uint64_t serial);
// Makes the sprite a skeletal sprite from a ".json" file with that origin:
// false (sprite unchanged) when it is no skeleton.
bool Sprite_LoadSkeletonFile(CSprite* sprite, const char* path, int32_t xOrigin, int32_t yOrigin);
// Makes the sprite a skeletal sprite over a loaded skeleton.
void Sprite_SetSkeleton(CSprite* sprite, std::unique_ptr<CSkeletonSprite> skeleton, int32_t xOrigin, int32_t yOrigin);
// sprite_add_ext of a ".json" skeleton: a new sprite whose atlas and JSON
// texts the texture load manager reads; it becomes a skeletal sprite when
// the request completes (the image-loaded event tells the outcome).
int32_t Sprite_AddSkeletonExt(const char* fileName, int32_t xOrigin, int32_t yOrigin);
// Drops the skeleton kept for a sprite (before the sprite is refilled or freed).
void Sprite_ForgetSkeleton(const CSprite* sprite);
// Taken while a pose runs the script events its keys and updates fire: an
// event may delete or refill the sprite whose skeleton data the pose reads,
// so a skeleton dropped meanwhile is kept until the last hold ends (callers
// then ask SkeletonSprite_HoldsData before they use the data again).
struct SkeletonSpriteHold {
    SkeletonSpriteHold();
    ~SkeletonSpriteHold();
    SkeletonSpriteHold(const SkeletonSpriteHold&) = delete;
    SkeletonSpriteHold& operator=(const SkeletonSpriteHold&) = delete;
};
// Fills g_pSpriteSkeletonDraw (done by the first skeleton loaded).
void SkeletonDraw_Install();
// Called when a sprite becomes skeletal: fills the instance hooks (free,
// copy, collision tests) and the draw hook, which the skeleton run-time
// module provides.
extern void (*const g_pSkeletonSpriteLoaded)();

// Per-slot blend modes in skeleton draws (draw_enable_skeleton_blendmodes).
extern bool g_SkeletonBlendModes;
class CInstance;
struct CSkeletonInstance;
// The instance's own pose when it has a state, else a temporary one with the
// animation (null: the first) and skin (null: the default). The sprite (the
// skeleton's) gives the rate frames count at, as for the instance's draws.
void SkeletonDraw_Pose(CSkeletonSprite* skeleton, const CSprite* sprite, CInstance* instance, const char* animation,
                       const char* skin, float frame, float x, float y, float xScale, float yScale, float angle,
                       uint32_t colour, float alpha);
// A pose at a time in seconds of the animation.
void SkeletonDraw_Time(CSkeletonSprite* skeleton, const char* animation, const char* skin, float time, float x,
                       float y, float xScale, float yScale, float angle, uint32_t colour, float alpha);
// A copy of another instance's state posed and drawn (its sprite, the
// skeleton's, gives the rate).
void SkeletonDraw_Instance(CSkeletonSprite* skeleton, const CSprite* sprite, const CSkeletonInstance& source,
                           const char* animation, const char* skin, float frame, float x, float y, float xScale,
                           float yScale, float angle, uint32_t colour, float alpha);
// The bounds of a pose as lines (the sprite gives the rate).
void SkeletonDraw_Collision(CSkeletonSprite* skeleton, const CSprite* sprite, const char* animation, float frame,
                            float x, float y, float xScale, float yScale, float angle);
class ZBObjectBase;
// The skeleton members of sprite_get_info: page count and textures, the
// premultiplied flag, then (with loaded data) animation and skin names, bones
// and slots in the data's order.
void SkeletonSprite_AddInfo(const CSkeletonSprite& skeleton, ZBObjectBase* info);
// True for a name ending in ".json" (any case).
bool Sprite_IsSkeletonName(const char* name);
