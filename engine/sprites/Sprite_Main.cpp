/*
 * Keeps the program's one list of sprites and answers questions about them by index. Loading a
 * data file sizes the list and fills it record by record, while run-time adds append to it; both
 * name the sprite through one helper, which keeps list, name storage and name map in step. Lookups
 * go through Sprite_Data, which gives null for an empty slot or an index outside the list, and the
 * hook functions build on that. Lower layers call those hooks through function pointers: the two
 * texture ones are set by a static initialiser, the others when Sprite_InstallHooks runs.
 */
#include "sprites/Sprite_Main.h"

#include <cmath>
#include <cstdio>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/Form.h"
#include "data/Header.h"
#include "objects/Geometry.h"
#include "objects/Instance.h"
#include "platform/Console.h"
#include "render/Texture_LoadManager.h"
#include "rooms/Tile_Mask.h"
#include "sprites/Sprite_Class.h"

// While this is null, SpriteHook_FrameCount answers 0 for a skeletal sprite.
int32_t (*g_pSpriteSkeletonFrames)(const CSprite* sprite) = nullptr;

namespace {

// The two lists run in parallel and must grow and shrink together. Names sit in a deque because
// sprites keep pointers into the strings: adding or removing at a deque's end leaves its other
// elements in place, whereas a growing vector would move them and leave the pointers of short
// names dangling.
struct SpriteTable {
    std::vector<CSprite*> sprites;
    std::deque<std::string> names;                    // "" for an empty slot; sprites point at their name
    std::unordered_map<std::string, int32_t> byName;  // first slot of each name
};

SpriteTable& SpriteTable_Get()
{
    // Built on first use, so code running during static initialisation can already call this.
    static SpriteTable table;
    return table;
}

// Names the slot's sprite; `listed`: the name is also entered into the name map.
void SpriteTable_Name(int32_t index, std::string name, bool listed = true)
{
    SpriteTable& t = SpriteTable_Get();
    t.names[static_cast<size_t>(index)] = std::move(name);
    // emplace leaves a name that is already there alone: with slots 3 and 7 both named "a", the
    // map keeps 3.
    if (listed) t.byName.emplace(t.names[static_cast<size_t>(index)], index);
    CSprite* s = t.sprites[static_cast<size_t>(index)];
    s->m_index = index;
    // The pointer is taken only after the string has settled in its slot; assigning the string
    // again later means setting m_name again too.
    s->m_name = t.names[static_cast<size_t>(index)].c_str();
}

// ---- hooks of the lower layers ----

bool SpriteHook_Exists(int32_t sprite) { return Sprite_Exists(sprite); }

// A skeletal sprite's own count stands for "no end"; what runs over its
// frames (layer elements, sequence keys) runs over its animation's.
int32_t SpriteHook_FrameCount(int32_t sprite)
{
    const CSprite* s = Sprite_Data(sprite);
    if (s == nullptr) return 0;
    if (s->m_kind == SPRITE_KIND_SKELETON) return g_pSpriteSkeletonFrames ? g_pSpriteSkeletonFrames(s) : 0;
    return s->m_frameCount;
}

bool SpriteHook_Metrics(int32_t sprite, SpriteMetrics* out)
{
    const CSprite* s = Sprite_Data(sprite);
    if (s == nullptr) return false;
    *out = SpriteMetrics{s->m_width, s->m_height, s->m_xOrigin, s->m_yOrigin, s->m_playbackSpeed,
                         s->m_playbackSpeedType};
    return true;
}

void SpriteHook_Draw(int32_t sprite, float frame, float x, float y, float xScale, float yScale, float angle,
                     uint32_t colour, float alpha)
{
    if (CSprite* s = Sprite_Data(sprite)) s->Draw(frame, x, y, xScale, yScale, angle, colour, alpha);
}

bool SpriteHook_Collision(int32_t sprite, CollisionSprite* out)
{
    const CSprite* s = Sprite_Data(sprite);
    if (s == nullptr) return false;
    out->bboxLeft = s->m_bboxLeft;
    out->bboxTop = s->m_bboxTop;
    out->bboxRight = s->m_bboxRight;
    out->bboxBottom = s->m_bboxBottom;
    out->originX = s->m_xOrigin;
    out->originY = s->m_yOrigin;
    // The sprite's own count, also for a skeletal sprite, unlike what SpriteHook_FrameCount
    // answers.
    out->frameCount = s->m_frameCount;
    out->collisionKind = s->m_kind == SPRITE_KIND_SKELETON ? COLLISION_KIND_SKELETON : s->m_collisionKind;
    // Only bitmap frames are drawn in slices; the others' boxes are their frames'.
    out->nineSlice = s->m_kind == SPRITE_KIND_BITMAP && s->m_nineSlice && s->m_nineSlice->enabled;
    return true;
}

// Answers under the same condition that sets nineSlice in SpriteHook_Collision; otherwise `out` is
// left untouched.
bool SpriteHook_NineSliceBBox(int32_t sprite, float sx, float sy, float out[4])
{
    const CSprite* s = Sprite_Data(sprite);
    if (s == nullptr || s->m_kind != SPRITE_KIND_BITMAP || !s->m_nineSlice || !s->m_nineSlice->enabled) return false;
    const SpriteRect r = s->ComputeBBox(sx, sy);
    out[0] = r.left;
    out[1] = r.top;
    out[2] = r.right;
    out[3] = r.bottom;
    return true;
}

bool SpriteHook_TileSet(int32_t sprite, TileSetSprite* out)
{
    const CSprite* s = Sprite_Data(sprite);
    if (s == nullptr) return false;
    out->width = s->m_width;
    out->height = s->m_height;
    out->hasMasks = s->m_frameCount > 0;
    out->collisionKind = s->m_collisionKind;
    // Frame 0's mask stands for the whole tile set. It can be null even when hasMasks is true,
    // since that flag looks at the frame count alone.
    out->mask = s->GetMaskData(0);
    return true;
}

int32_t SpriteHook_FirstTexture(int32_t sprite)
{
    CSprite* s = Sprite_Data(sprite);
    if (s == nullptr) return -1;
    // Frame 0 stands for the sprite: its page entry names the texture page, and a frame without an
    // entry answers with its own texture id.
    const SpriteFrameTexture tpe = s->GetTPE(0);
    return tpe.entry ? tpe.entry->texturePage : tpe.textureId;
}

// Texture loading reaches the sprite table through these wherever sprites are
// linked in (the load manager runs in tools and tests that install no other
// sprite hooks).
const bool s_textureSpriteHooksInstalled = [] {
    g_TextureSpriteHooks.exists = SpriteHook_Exists;
    g_TextureSpriteHooks.firstTexture = SpriteHook_FirstTexture;
    return true;
}();

}  // namespace

// ---- the table ----

void Sprite_Init()
{
    SpriteTable& t = SpriteTable_Get();
    // The hook sees each sprite while it is still whole. The list keeps the pointers of sprites
    // already deleted until the clear below, so a hook must not look up other sprites by index
    // here. The names are cleared last because sprites point into them.
    for (CSprite* s : t.sprites) {
        if (s) g_pSpriteDeleting(s);
        delete s;
    }
    t.sprites.clear();
    t.names.clear();
    t.byName.clear();
}

void Sprite_FreeAll()
{
    SpriteTable& t = SpriteTable_Get();
    // A pass of its own: every sprite lets go of its textures before the first one is deleted.
    for (CSprite* s : t.sprites)
        if (s) s->FreeTextures();
    Sprite_Init();
}

void Sprite_InitTextures()
{
    for (CSprite* s : SpriteTable_Get().sprites) {
        if (s == nullptr) continue;
        s->InitTextures();
        s->InitTPEs();
    }
}

CSprite* Sprite_Data(int32_t index)
{
    const SpriteTable& t = SpriteTable_Get();
    if (index < 0 || static_cast<size_t>(index) >= t.sprites.size()) return nullptr;
    return t.sprites[static_cast<size_t>(index)];
}

bool Sprite_Exists(int32_t index) { return Sprite_Data(index) != nullptr; }

int32_t Sprite_Find(const char* name)
{
    // The map's find builds a std::string from the pointer, which must not be null.
    if (name == nullptr) return -1;
    const SpriteTable& t = SpriteTable_Get();
    auto it = t.byName.find(name);
    return it == t.byName.end() ? -1 : it->second;
}

const char* Sprite_GetName(int32_t index)
{
    // The pointer leads into the table's own string and shows the name only until the sprite is
    // deleted or the table cleared; copy it to keep it.
    return Sprite_Data(index) ? SpriteTable_Get().names[static_cast<size_t>(index)].c_str() : "<undefined>";
}

// Counts slots, empty ones included, so it is the bound for a loop over indices: with slots 0 and
// 2 filled and 1 empty this gives 3, and Sprite_CountLoaded gives 2.
int32_t Sprite_Count() { return static_cast<int32_t>(SpriteTable_Get().sprites.size()); }

int32_t Sprite_CountLoaded()
{
    int32_t n = 0;
    for (const CSprite* s : SpriteTable_Get().sprites) n += s != nullptr;
    return n;
}

// The index is the list's length before the push: with 5 slots there, the sprite gets index 5 and
// the name "__newsprite5". Both lists grow before the naming, which writes to that slot and to the
// sprite itself, so the sprite must not be null.
int32_t Sprite_Add(CSprite* sprite, bool listed)
{
    SpriteTable& t = SpriteTable_Get();
    const int32_t index = static_cast<int32_t>(t.sprites.size());
    t.sprites.push_back(sprite);
    t.names.emplace_back();
    SpriteTable_Name(index, "__newsprite" + std::to_string(index), listed);
    return index;
}

void Sprite_ListName(int32_t index)
{
    // If another slot already has the name in the map, that slot keeps it.
    if (Sprite_Exists(index)) SpriteTable_Get().byName.emplace(SpriteTable_Get().names[static_cast<size_t>(index)], index);
}

int32_t Sprite_AddEmpty() { return Sprite_Add(new CSprite()); }

bool Sprite_Delete(int32_t index)
{
    CSprite* s = Sprite_Data(index);
    if (s == nullptr) return false;
    // A load still on its way reports "status" -2 instead of filling the empty slot.
    g_TextureLoadManager.FindRequestForSprite(index);
    SpriteTable& t = SpriteTable_Get();
    std::string& name = t.names[static_cast<size_t>(index)];
    auto it = t.byName.find(name);
    // Only the slot's own entry goes: a sprite that was never listed, or a later one of the same
    // name, must not remove the entry of the slot the map points to.
    if (it != t.byName.end() && it->second == index) t.byName.erase(it);
    // Emptied before the hook and the delete, so a lookup of this index made while they run finds
    // no sprite.
    t.sprites[static_cast<size_t>(index)] = nullptr;
    // A skeletal sprite's data, atlas and page textures go with it.
    g_pSpriteDeleting(s);
    delete s;
    // Cleared only after the delete, as the sprite points at this string. The slot itself stays,
    // which keeps later indices as they are.
    name.clear();
    return true;
}

void Sprite_DropLast()
{
    SpriteTable& t = SpriteTable_Get();
    if (t.sprites.empty()) return;
    const int32_t last = static_cast<int32_t>(t.sprites.size()) - 1;
    // Deleting comes first because it needs the name to take out the map entry. If the last slot
    // is empty already, this does nothing and the slot is still popped; the next add then gets
    // this index again.
    Sprite_Delete(last);
    t.sprites.pop_back();
    t.names.pop_back();
}

// Any failure leaves the table empty, so a caller never finds part of a chunk's sprites in it.
bool Sprite_LoadChunk(const WadChunk& chunk)
{
    Sprite_Init();
    uint32_t count = 0;
    const WadSpan body = Wad_BodySpan(chunk);
    if (!Wad_ReadCount(chunk, body, 0, 4, count, "sprites")) return false;
    SpriteTable& t = SpriteTable_Get();
    // Every slot exists, empty, before a record is read: naming writes by index, and a zero offset
    // simply leaves its slot as it is.
    t.sprites.assign(count, nullptr);
    t.names.assign(count, std::string());
    // Each sprite has a record of its own. Slots naming one record (a damaged
    // file) would each read it whole, asking for the square of the file's size.
    std::unordered_map<uint32_t, uint32_t> slotOfRecord;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        // The offsets follow the count word, so slot 2's lies at byte 4 + 4 * 2 = 12. The sum is
        // done in 64 bits, so a large index cannot wrap round.
        body.Read(4 + 4 * static_cast<uint64_t>(i), at);
        if (at == 0) continue;
        if (const auto [seen, added] = slotOfRecord.emplace(at, i); !added) {
            const uint32_t first = seen->second;
            Sprite_Init();
            return Wad_ChunkError(chunk, "sprite %u names the record of sprite %u", i, first);
        }
        // Owned by this loop until it is stored in its slot. Each failing test below writes its
        // reason into `why` and falls through to the delete and the error return.
        auto* sprite = new CSprite();
        char why[160] = "";
        uint32_t nameAt = 0;
        const char* name = nullptr;
        if (!Wad_FileSpan().Has(at, 60)) {
            snprintf(why, sizeof why, "the record at offset %u is cut short", at);
        } else if (!Wad_FileSpan().Read(at, nameAt) || !Wad_String(nameAt, name) || name == nullptr) {
            snprintf(why, sizeof why, "the record at offset %u has no readable name", at);
        } else if (sprite->LoadFromChunk(at, g_GameHeader.version2, why, sizeof why)) {
            // Stored before it is named, because SpriteTable_Name reaches the sprite through its
            // slot.
            t.sprites[i] = sprite;
            SpriteTable_Name(static_cast<int32_t>(i), name);
            continue;
        }
        delete sprite;
        Sprite_Init();
        return Wad_ChunkError(chunk, "sprite %u: %s", i, why);
    }
    return true;
}

void Sprite_RegisterChunkLoader() { Form_RegisterChunkLoader("SPRT", Sprite_LoadChunk); }

void Sprite_InstallHooks()
{
    g_pSpriteExists = SpriteHook_Exists;
    g_pSpriteFrameCount = SpriteHook_FrameCount;
    g_pSpriteGetMetrics = SpriteHook_Metrics;
    g_pSpriteDraw = SpriteHook_Draw;
    g_pSpriteGetCollision = SpriteHook_Collision;
    g_pSpriteNineSliceBBox = SpriteHook_NineSliceBBox;
    g_pSpriteGetTileSet = SpriteHook_TileSet;
}

bool Sprite_AnimationIncrement(int32_t sprite, float imageSpeed, double gameFps, float& increment)
{
    const CSprite* s = Sprite_Data(sprite);
    if (s == nullptr) return false;
    // Type 1 counts per game frame: speed 0.5 at image speed 2 adds 1. Otherwise the speed is per
    // second: 15 at 60 fps and image speed 1 adds 0.25. A game speed of 0 adds nothing instead of
    // dividing by zero.
    if (s->m_playbackSpeedType == 1) increment = imageSpeed * s->m_playbackSpeed;
    else increment = gameFps != 0 ? static_cast<float>(s->m_playbackSpeed / gameFps * imageSpeed) : 0.0f;
    return true;
}
