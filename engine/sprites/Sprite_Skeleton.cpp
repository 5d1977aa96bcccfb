/*
 * Reads an atlas text, a JSON text and page images into CSkeletonSprite objects and ties these to
 * sprites. The texts come from files, from a sprite record of the data file or from an
 * asynchronous request, and the three paths meet in Build, which reads the atlas first and then
 * the skeleton against it. Meanwhile the page hooks make a texture from an image file or, when the
 * shared preset is filled, take a page entry instead. Finished skeletons live in a table keyed by
 * the sprite's address, so an entry has to be dropped before its sprite goes, and holds put off
 * the freeing. The remaining functions answer questions about a loaded skeleton: names, slots,
 * size, textures and the struct handed to scripts.
 */
#include "sprites/Sprite_Skeleton.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <strings.h>
#include <unordered_map>

#include "core/Array.h"
#include "core/RValue.h"
#include "core/Struct.h"
#include "core/VM_Trunc.h"
#include "core/ZBObjectBase.h"
#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "platform/Mutex.h"
#include "data/Wad.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Graphics_TextureTable.h"
#include "render/Texture_LoadManager.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_SkeletonRecord.h"

namespace {

// Pages of an atlas read from a sprite record take their textures from the
// sprite's page entries, in order; extra pages reuse the last entry. Empty
// (count 0): page images are read from files.
struct SkeletonPresetPages {
    // Runs in parallel with widths and heights. It is filled even when an owner is set, then with
    // nulls, because its being non-empty is what turns the preset on.
    std::vector<TPageEntry*> entries;
    std::vector<int32_t> widths, heights;
    // The element the next created page takes; it stops at the last one.
    size_t next = 0;
    CSprite* owner = nullptr;  // set: page i takes the owner's entry i
};
// Shared by the loads and the create hook, which has no parameter for it. Each load resets it
// before calling Build, or pages left by an earlier load would be taken in place of image files.
SkeletonPresetPages g_SkeletonPresetPages;
// Set only while CSkeletonSprite::Free disposes its atlas: other atlases
// (custom attachments) hold textures of other owners.
bool g_SkeletonDisposing = false;

// Sprites of the skeleton kind and their skeletons; never destroyed, so that
// no skeleton frees its textures after the texture table has gone at exit.
std::unordered_map<const CSprite*, std::unique_ptr<CSkeletonSprite>>& g_SkeletonSprites =
    *new std::unordered_map<const CSprite*, std::unique_ptr<CSkeletonSprite>>;

// A file in the save area hides one of the same name in the bundle. With neither, the result is
// null and the size 0. The callers release the buffer with MEM_FREE.
uint8_t* SkeletonFiles_Read(const std::string& name, int32_t* size)
{
    *size = 0;
    if (LoadSave_SaveFileExists(name.c_str())) return LoadSave_ReadSaveFile(name.c_str(), size);
    if (LoadSave_BundleFileExists(name.c_str())) return LoadSave_ReadBundleFile(name.c_str(), size);
    return nullptr;
}

// Decoded RGBA pixels of a page image (MEM_ALLOC) by its signature; a "RAW "
// image must hold all the pixels its header states.
uint8_t* SkeletonPage_Decode(const uint8_t* data, size_t n, int32_t* w, int32_t* h)
{
    // Width is at byte 4, height at byte 8 and the pixels start at byte 16, four bytes each. The
    // values are copied out because the buffer need not be aligned for them.
    if (n >= 16 && memcmp(data, "RAW ", 4) == 0) {
        int32_t rw, rh;
        memcpy(&rw, data + 4, 4);
        memcpy(&rh, data + 8, 4);
        // Dividing the bytes present avoids a product of unchecked values. A 100 x 50 image needs
        // 20016 bytes: 20000 / 4 / 100 gives 50 rows and passes, while one byte fewer gives 49 and
        // is refused.
        if (rw <= 0 || rh <= 0 || rw > 16384 || rh > 16384 || (n - 16) / 4 / size_t(rw) < size_t(rh)) return nullptr;
        const size_t bytes = size_t(rw) * size_t(rh) * 4;
        auto* pixels = static_cast<uint8_t*>(MEM_ALLOC(bytes));
        memcpy(pixels, data + 16, bytes);
        *w = rw, *h = rh;
        return pixels;
    }
    if (n >= 4 && memcmp(data, "GIF8", 4) == 0) return ReadGIF(data, n, w, h, false);
    if (n >= 4 && memcmp(data, "\x89PNG", 4) == 0) return GR_DecodePNG(data, n, w, h, false);
    if (n >= 4 && (memcmp(data, "fioq", 4) == 0 || memcmp(data, "2zoq", 4) == 0)) return QOI_Decode(data, n, w, h);
    if (n >= 3 && memcmp(data, "\xFF\xD8\xFF", 3) == 0) return ReadJPEG(data, n, w, h);
    return nullptr;
}

// Create hook of the atlas reader. The page gets its record before anything can fail, so a page
// whose image is not found or not decoded still has one and the atlas goes on loading.
void SkeletonPage_Create(SkelAtlas*, SkelAtlasPage* page, const char* path)
{
    auto* ref = new SkeletonPageRef;
    page->rendererObject = ref;
    SkeletonPresetPages& preset = g_SkeletonPresetPages;
    if (!preset.entries.empty()) {
        // With two entries, atlas pages 0, 1 and 2 take entries 0, 1 and 1.
        ref->pageEntry = preset.entries[preset.next];
        if (preset.owner) {
            // The stored entry pointer is null in this case; SkeletonPage_Entry asks the owner by
            // index each time, so it gets the entry the sprite has at that moment.
            ref->owner = preset.owner;
            ref->entryIndex = int32_t(preset.next);
        }
        page->width = preset.widths[preset.next];
        page->height = preset.heights[preset.next];
        if (preset.next + 1 < preset.entries.size()) ++preset.next;
        return;
    }
    int32_t size = 0;
    uint8_t* bytes = SkeletonFiles_Read(path, &size);
    if (!bytes) return;
    int32_t w = 0, h = 0;
    uint8_t* pixels = SkeletonPage_Decode(bytes, size_t(size), &w, &h);
    MEM_FREE(bytes);
    if (!pixels) return;
    // The texture takes the image's own size (the atlas may state another).
    ref->textureId = GR_Texture_Create(w, h, pixels, size_t(w) * size_t(h) * 4, 6);
    page->width = w;
    page->height = h;
    MEM_FREE(pixels);
}

void SkeletonPage_Dispose(SkelAtlas*, SkelAtlasPage* page)
{
    if (!g_SkeletonDisposing) return;
    auto* ref = static_cast<SkeletonPageRef*>(page->rendererObject);
    // A texture is freed only when the page has one and owns it; the record itself goes in either
    // case.
    if (ref && ref->textureId != -1 && !ref->notOwned) GR_Texture_Free(ref->textureId);
    delete ref;
    page->rendererObject = nullptr;
}

// Sorting comes first because unique removes only equal neighbours.
std::vector<std::string> SkeletonSprite_SortedUnique(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace

// Works in place. The key depends on the position alone, not on the text, so the same walk serves
// both directions, and byte arithmetic wraps at 256, so subtracting undoes adding exactly. A key
// of 3 is followed by 12 (3 * 4), 156 (12 * 13) and 172 (156 * 157 = 24492, less 95 * 256).
void Skeleton_UnscrambleText(uint8_t* text, size_t length, bool scramble)
{
    uint8_t k = SKELETON_TEXT_KEY;
    for (size_t i = 0; i < length; ++i) {
        text[i] = scramble ? uint8_t(text[i] + k) : uint8_t(text[i] - k);
        k = uint8_t(k * (k + 1));
    }
}

// Walks back from the end to the last separator. Only the first dot met ends the base name, so
// "spines/hero.v2.json" gives the base "hero.v2" and the folder "spines/". The folder keeps its
// separator, which lets callers join folder, base and extension directly.
void Skeleton_SplitPath(const char* path, std::string* base, std::string* folder)
{
    const size_t n = strlen(path);
    size_t end = n;
    size_t i = n;
    bool dotSeen = false;
    while (i > 0) {
        const char c = path[i - 1];
        if (c == '/' || c == '\\') break;
        if (c == '.' && !dotSeen) {
            dotSeen = true;
            end = i - 1;
        }
        --i;
    }
    // i: just after the separator (0 without one: the folder is empty).
    *folder = std::string(path, i);
    *base = std::string(path + i, end - i);
}

// Expects an object emptied by Free and a preset already set for this load. When the JSON fails
// after the atlas was read, m_atlas stays set until the next Free, so success is told by m_data
// and not by the atlas.
bool CSkeletonSprite::Build(const char* atlasText, size_t atlasLength, const char* json, size_t jsonLength,
                            const std::string& directory)
{
    // The hooks are not tied to one atlas, so they are set again before each read.
    SkelAtlas_SetHooks(SkeletonPage_Create, SkeletonPage_Dispose);
    m_atlas = SkelAtlas_Read(atlasText, atlasLength, directory.c_str(), nullptr, &m_error);
    if (!m_atlas) return false;
    m_data = SkelData_Read(m_atlas, json, jsonLength, &m_error);
    return m_data != nullptr;
}

bool CSkeletonSprite::Load(const char* path, int32_t request)
{
    Free();
    std::string base, folder;
    Skeleton_SplitPath(path, &base, &folder);
    g_SkeletonPresetPages = SkeletonPresetPages{};
    if (request != -1) {
        // Asynchronous loads are requests of the texture load manager (Sprite_AddSkeletonExt).
        ErrorConsole_Output("Skeleton %s: no synchronous load for request %d\n", path, request);
        return false;
    }
    return LoadFromFiles(base, folder);
}

// Only the two texts are given; page images are still read from files, with the folder as the
// atlas directory.
bool CSkeletonSprite::LoadFromTexts(const char* atlas, size_t atlasLength, const char* json, size_t jsonLength,
                                    const std::string& folder)
{
    Free();
    g_SkeletonPresetPages = SkeletonPresetPages{};
    if (Build(atlas, atlasLength, json, jsonLength, folder)) return true;
    ErrorConsole_Output("Error: %s\n", m_error.c_str());
    return false;
}

// Needs both files. When one is missing the result is false with no console line; errors found
// while reading the texts are printed.
bool CSkeletonSprite::LoadFromFiles(const std::string& base, const std::string& folder)
{
    int32_t atlasSize = 0, jsonSize = 0;
    uint8_t* atlas = SkeletonFiles_Read(folder + base + ".atlas", &atlasSize);
    uint8_t* json = SkeletonFiles_Read(folder + base + ".json", &jsonSize);
    bool ok = false;
    if (atlas && json) {
        ok = Build(reinterpret_cast<const char*>(atlas), size_t(atlasSize), reinterpret_cast<const char*>(json),
                   size_t(jsonSize), folder);
        // Tested apart from ok, since the atlas may have been read although the JSON failed.
        if (m_atlas && !m_atlas->regions.empty()) {
            const SkelAtlasRegion& r = m_atlas->regions[0];
            ErrorConsole_Output("First region name: %s, x: %d, y: %d\n", r.name.c_str(), r.x, r.y);
        }
        if (m_atlas && !m_atlas->pages.empty()) {
            const SkelAtlasPage& p = m_atlas->pages[0];
            ErrorConsole_Output("First page name: %s, size: %d, %d\n", p.name.c_str(), p.width, p.height);
        }
        if (ok)
            ErrorConsole_Output("Default skin name: %s\n",
                                m_data->defaultSkin ? m_data->defaultSkin->name.c_str() : "");
        else
            ErrorConsole_Output("Error: %s\n", m_error.c_str());
    }
    MEM_FREE(atlas);
    MEM_FREE(json);
    return ok;
}

// The atlas text must directly follow the JSON text in one writable buffer, and both are plain
// text afterwards. pageSizes holds three values per page, of which width and height are used. With
// an owner the entries array is not read.
bool CSkeletonSprite::LoadFromMemoryPages(uint8_t* json, size_t jsonLength, size_t atlasLength,
                                          const int32_t* pageSizes, int32_t pageCount, TPageEntry* const* entries,
                                          CSprite* owner)
{
    Free();
    g_SkeletonPresetPages = SkeletonPresetPages{};
    g_SkeletonPresetPages.owner = owner;
    for (int32_t i = 0; i < pageCount; ++i) {
        g_SkeletonPresetPages.entries.push_back(owner ? nullptr : entries[i]);
        g_SkeletonPresetPages.widths.push_back(pageSizes[i * 3]);
        g_SkeletonPresetPages.heights.push_back(pageSizes[i * 3 + 1]);
    }
    uint8_t* atlas = json + jsonLength;
    // The two texts are scrambled separately: the key starts afresh at the first atlas byte, so
    // one pass over both would garble the atlas.
    Skeleton_UnscrambleText(json, jsonLength);
    Skeleton_UnscrambleText(atlas, atlasLength);
    Build(reinterpret_cast<const char*>(atlas), atlasLength, reinterpret_cast<const char*>(json), jsonLength, "");
    // The preset is emptied at once, so that an atlas read later through the same hooks does not
    // take this sprite's pages.
    g_SkeletonPresetPages = SkeletonPresetPages{};
    return IsValid();
}

// The one-page form: the single entry is passed as an array of one, and the third size value is
// only there to fill the triple.
bool CSkeletonSprite::LoadFromMemory(uint8_t* json, size_t jsonLength, size_t atlasLength, int32_t /*unused*/,
                                     int32_t pageWidth, int32_t pageHeight, TPageEntry* entry)
{
    const int32_t sizes[3] = {pageWidth, pageHeight, 0};
    return LoadFromMemoryPages(json, jsonLength, atlasLength, sizes, 1, &entry);
}

// Every load starts here, on a new object too, and the pointers are set to null so that a second
// call finds nothing to release. The skeleton data goes before the atlas it was read against.
void CSkeletonSprite::Free()
{
    SkelData_Free(m_data);
    m_data = nullptr;
    delete m_clipper;
    m_clipper = nullptr;
    if (m_atlas) {
        // The dispose hook does its work only while the flag is set, so the flag encloses just
        // this one call.
        SkelAtlas_SetHooks(SkeletonPage_Create, SkeletonPage_Dispose);
        g_SkeletonDisposing = true;
        SkelAtlas_Free(m_atlas);
        g_SkeletonDisposing = false;
        m_atlas = nullptr;
    }
}

int32_t CSkeletonSprite::GetAtlasPageCount() const
{
    return m_atlas ? int32_t(m_atlas->pages.size()) : 0;
}

// Gives -1 without an atlas or without pages. In an atlas of three pages, both 3 and -1 select
// page 0.
int32_t CSkeletonSprite::GetAtlasPageTexture(int32_t page) const
{
    if (!m_atlas || m_atlas->pages.empty()) return -1;
    // Pages past the end fall back to the first.
    const size_t index = page <= 0 || size_t(page) >= m_atlas->pages.size() ? 0 : size_t(page);
    return SkeletonPage_Texture(m_atlas->pages[index]);
}

// Prefers the owner's present entry. An index beyond the owner's offsets falls through to the
// stored pointer, which is null for pages created with an owner.
TPageEntry* SkeletonPage_Entry(const SkelAtlasPage& page)
{
    const auto* ref = static_cast<const SkeletonPageRef*>(page.rendererObject);
    if (!ref) return nullptr;
    if (ref->owner && ref->entryIndex >= 0 && size_t(ref->entryIndex) < ref->owner->m_entryOffsets.size())
        return ref->owner->GetPageEntry(ref->entryIndex);
    return ref->pageEntry;
}

namespace {

// Whether a custom attachment's texture is still the one it was made from:
// its sprite's frame still has it, or it is a page of the data file, which
// stays when the sprite goes.
bool SkeletonPage_SpriteHoldsTexture(const SkeletonPageRef& ref)
{
    CSprite* s = Sprite_Data(ref.sprite);
    // The frame count is checked before the line below uses it as a divisor, and the frame wraps
    // as it does in drawing.
    if (s != nullptr && s->m_kind == SPRITE_KIND_BITMAP && s->m_frameCount > 0 && s->HasPageEntries()) {
        const TPageEntry* e = s->GetPageEntry(ref.frame % s->m_frameCount);
        if (e != nullptr && e->texturePage == ref.textureId) return true;
    }
    const CTexture* t = GR_Texture_Get(ref.textureId, false, false, false, true);
    return t != nullptr && t->pageNumber >= 0;
}

}  // namespace

// A page entry comes first, then the image's own texture. A custom attachment whose sprite no
// longer holds the texture gives -1, and so does an owner's page without an entry, as it has no
// texture of its own to fall back on.
int32_t SkeletonPage_Texture(const SkelAtlasPage& page)
{
    const auto* ref = static_cast<const SkeletonPageRef*>(page.rendererObject);
    if (!ref) return -1;
    if (const TPageEntry* e = SkeletonPage_Entry(page)) return e->texturePage;
    if (ref->sprite >= 0 && !SkeletonPage_SpriteHoldsTexture(*ref)) return -1;
    return ref->owner ? -1 : ref->textureId;
}

// This and the next three lists keep the order of the data, so a position in the list is the index
// there; without data they are empty.
std::vector<std::string> CSkeletonSprite::ListAnimations() const
{
    std::vector<std::string> names;
    if (m_data)
        for (const SkelAnimation& a : m_data->animations) names.push_back(a.name);
    return names;
}

std::vector<std::string> CSkeletonSprite::ListBones() const
{
    std::vector<std::string> names;
    if (m_data)
        for (const SkelBoneData& b : m_data->bones) names.push_back(b.name);
    return names;
}

std::vector<std::string> CSkeletonSprite::ListSkins() const
{
    std::vector<std::string> names;
    if (m_data)
        for (const SkelSkin* s : m_data->skins) names.push_back(s->name);
    return names;
}

std::vector<std::string> CSkeletonSprite::ListSlots() const
{
    std::vector<std::string> names;
    if (m_data)
        for (const SkelSlotData& s : m_data->slots) names.push_back(s.name);
    return names;
}

// Gives one row per slot in data order. SkeletonSprite_AddInfo relies on that when it reads row i
// for slot i.
std::vector<CSkeletonSprite::SlotInfo> CSkeletonSprite::GetSlotData() const
{
    std::vector<SlotInfo> slots;
    if (!m_data) return slots;
    for (const SkelSlotData& s : m_data->slots)
        slots.push_back(SlotInfo{s.name, m_data->bones[size_t(s.bone)].name,
                                 s.attachmentName.empty() ? "(none)" : s.attachmentName});
    return slots;
}

// Collects what any skin can put in the slot. Several skins may use one name: entries "sword",
// "axe" and "sword" come back as "axe", "sword".
std::vector<std::string> CSkeletonSprite::GetInfo(const char* slot) const
{
    std::vector<std::string> names;
    const int32_t index = SkelData_FindSlot(m_data, slot);
    // This return also keeps the loops below from running without a slot that was found in the
    // data.
    if (index < 0) return names;
    for (const SkelSkin* skin : m_data->skins)
        for (const SkelSkinEntry& e : skin->entries)
            if (e.slot == index) names.push_back(e.name);
    return SkeletonSprite_SortedUnique(std::move(names));
}

namespace {

// Grows the box by the region corners and mesh vertices the pose shows; false when none.
bool SkeletonSprite_PoseBounds(const Skel* s, float* box, bool truncate)
{
    bool any = false;
    std::vector<float> v;
    for (int32_t index : s->drawOrder) {
        const SkelSlot& slot = s->slots[size_t(index)];
        const SkelAttachment* a = slot.attachment;
        if (!a || (a->type != SKEL_REGION && a->type != SKEL_MESH)) continue;
        // The length counts floats, not points: x and y alternate, which is why the loop below
        // steps by two.
        v.assign(size_t(a->worldVerticesLength), 0.0f);
        Skel_ComputeWorldVertices(s, slot, a, v.data(), 0, 2);
        for (size_t i = 0; i + 1 < v.size(); i += 2) {
            float x = truncate ? std::trunc(v[i]) : v[i], y = truncate ? std::trunc(v[i + 1]) : v[i + 1];
            // A box whose left is greater than its right is empty, and the first point replaces
            // it. Starting at 1, 1, 0, 0, a point at (10, 20) gives 10, 20, 10, 20; merely growing
            // the box would have kept its corner near the origin.
            if (!any && box[0] > box[2]) box[0] = box[2] = x, box[1] = box[3] = y;
            box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
            box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
            any = true;
        }
    }
    return any;
}

}  // namespace

// Measures the new skeleton as created and, if that shows nothing, the animations in turn until
// one does. Half is added before truncating, so a width of 63.5 becomes 64 and one of 63.4 becomes
// 63. The outputs are written only on success.
bool SkeletonSprite_ComputeSize(const CSkeletonSprite* skeleton, int32_t* width, int32_t* height)
{
    if (!skeleton || !skeleton->IsValid()) return false;
    // The y direction is a global setting, so it is saved here and put back before either of the
    // returns below.
    const bool yDown = Skel_GetYDown();
    Skel_SetYDown(true);
    Skel* s = Skel_Create(skeleton->m_data);
    float box[4] = {1, 1, 0, 0};  // empty
    bool found = SkeletonSprite_PoseBounds(s, box, false);
    for (size_t i = 0; !found && i < skeleton->m_data->animations.size(); ++i) {
        // Bones and slots go back to the setup pose each time, or what the previous animation
        // changed would show in this one.
        Skel_SetBonesToSetupPose(s);
        Skel_SetSlotsToSetupPose(s);
        SkelAnimation_Apply(&skeleton->m_data->animations[i], s, -1, 0, false, nullptr, 1);
        Skel_UpdateWorldTransform(s);
        // Here the points are cut to whole numbers towards zero before the box grows: corners at
        // -3.7 and 5.9 span 8 (from -3 to 5), not 9.6.
        found = SkeletonSprite_PoseBounds(s, box, true);
    }
    Skel_Free(s);
    Skel_SetYDown(yDown);
    if (!found) return false;
    // Sizes past the integer range (absurd scales) hold at the largest integer.
    *width = VM_TruncHeld32(box[2] - box[0] + 0.5f);
    *height = VM_TruncHeld32(box[3] - box[1] + 0.5f);
    return true;
}

// The kind is checked before the table. Null is also the answer for a skeleton sprite without a
// table entry, such as one whose record has a version that is not read.
CSkeletonSprite* Sprite_GetSkeleton(const CSprite* sprite)
{
    if (!sprite || sprite->m_kind != SPRITE_KIND_SKELETON) return nullptr;
    auto it = g_SkeletonSprites.find(sprite);
    return it == g_SkeletonSprites.end() ? nullptr : it->second.get();
}

// Tells whether a remembered pointer still stands for the same data. The serial is read only after
// a skeleton in the table is found to hold the pointer, since before that the memory may be gone;
// it tells new data at a reused address from the old.
bool SkeletonSprite_HoldsData(const SkelData* data, uint64_t serial)
{
    if (!data) return false;
    for (const auto& [sprite, skeleton] : g_SkeletonSprites)
        if (skeleton && skeleton->m_data == data && data->serial == serial) return true;
    return false;
}

bool Sprite_IsSkeletonName(const char* name)
{
    const size_t n = strlen(name);
    // The length test keeps name + n - 5 from pointing before the text. The case of the extension
    // does not matter.
    return n > 4 && strcasecmp(name + n - 5, ".json") == 0;
}

namespace {

// Holds taken and the skeletons dropped under them (heap-made and never
// destroyed, as the table above).
int32_t s_skeletonHolds = 0;
std::vector<std::unique_ptr<CSkeletonSprite>>& g_SkeletonsDropped = *new std::vector<std::unique_ptr<CSkeletonSprite>>;

}  // namespace

// Holds nest. While at least one exists, skeletons dropped by Sprite_ForgetSkeleton stay alive, so
// a pointer got before a call that may delete the sprite remains usable.
SkeletonSpriteHold::SkeletonSpriteHold()
{
    ++s_skeletonHolds;
}

SkeletonSpriteHold::~SkeletonSpriteHold()
{
    // Only the last hold to go empties the list.
    if (--s_skeletonHolds > 0 || g_SkeletonsDropped.empty()) return;
    // Freeing one runs no script, but take the list first all the same.
    std::vector<std::unique_ptr<CSkeletonSprite>> dropped = std::move(g_SkeletonsDropped);
    // A vector that was moved from has no stated contents, so it is cleared explicitly. The
    // skeletons are destroyed when the local list ends, after the shared one is already empty.
    g_SkeletonsDropped.clear();
}

// Has to run before the sprite's memory is reused: the table is keyed by address, and a new sprite
// at the same place would find the old entry. Without a hold, erasing the entry destroys the
// skeleton at once.
void Sprite_ForgetSkeleton(const CSprite* sprite)
{
    auto it = g_SkeletonSprites.find(sprite);
    if (it == g_SkeletonSprites.end()) return;
    if (s_skeletonHolds > 0 && it->second) g_SkeletonsDropped.push_back(std::move(it->second));
    g_SkeletonSprites.erase(it);
}

void (*const g_pSpriteDeleting)(const CSprite* sprite) = Sprite_ForgetSkeleton;

// The skeleton is loaded completely before the sprite is touched, so a failed load leaves the
// sprite as it was.
bool Sprite_LoadSkeletonFile(CSprite* sprite, const char* path, int32_t xOrigin, int32_t yOrigin)
{
    auto skeleton = std::make_unique<CSkeletonSprite>();
    if (!skeleton->Load(path, -1) || !skeleton->IsValid()) return false;
    Sprite_SetSkeleton(sprite, std::move(skeleton), xOrigin, yOrigin);
    return true;
}

void Sprite_SetSkeleton(CSprite* sprite, std::unique_ptr<CSkeletonSprite> skeleton, int32_t xOrigin, int32_t yOrigin)
{
    // The sprite stays the one of its table slot: its name and index are kept.
    const char* name = sprite->m_name;
    const int32_t index = sprite->m_index;
    sprite->Destroy();
    sprite->m_name = name;
    sprite->m_index = index;
    // Masks stored in the data file belong to the frames the sprite had.
    sprite->m_fileMasks = nullptr;
    sprite->m_fileMaskCount = 0;
    // Drops a previous skeleton by way of the holds. Assigning over the table entry below would
    // destroy it at once, even while a hold is meant to keep it.
    Sprite_ForgetSkeleton(sprite);
    sprite->m_kind = SPRITE_KIND_SKELETON;
    sprite->m_xOrigin = xOrigin;
    sprite->m_yOrigin = yOrigin;
    // With this count, taking a smaller non-negative frame number modulo the count leaves it
    // unchanged.
    sprite->m_frameCount = INT32_MAX;
    int32_t w = 0, h = 0;
    // When no pose shows anything, the width and height stay as Destroy left them.
    if (SkeletonSprite_ComputeSize(skeleton.get(), &w, &h)) sprite->m_width = w, sprite->m_height = h;
    // Stored before the callback runs, so that Sprite_GetSkeleton already finds the skeleton
    // there.
    g_SkeletonSprites[sprite] = std::move(skeleton);
    g_pSkeletonSpriteLoaded();
}

namespace {

// The newest layout of a skeleton record's kind block this loader reads.
constexpr uint32_t kSkeletonRecordVersion = 3;

// The count and the text build up over all record loads until SkeletonLoad_ClearErrors; the text
// is that of the latest failure.
int32_t s_skeletonLoadErrors = 0;
std::string s_skeletonLoadLastError;

// The line becomes the skeleton's last error text and is counted.
void SkeletonRecord_Banner(const char* name, std::string& error)
{
    char line[1536];
    // The message is cut to the buffer, 1535 characters, and is complete before error, which it
    // reads, is overwritten.
    snprintf(line, sizeof line, "Spine Error Detected: %s - %s\n", name, error.c_str());
    error = line;
    s_skeletonLoadLastError = line;
    ++s_skeletonLoadErrors;
    const std::string bang(77, '!');
    ReleaseConsole_Output("%s\n%s\n", bang.c_str(), bang.c_str());
    // Printed as an argument and not as the format, since the sprite name or the message may
    // contain percent signs.
    ReleaseConsole_Output("%s", line);
    ReleaseConsole_Output("%s\n%s\n", bang.c_str(), bang.c_str());
}

}  // namespace

// Sprite_LoadSkeletonRecord still returns true for a skeleton that cannot be built, so this count
// is how a caller learns of it. SkeletonLoad_LastError returns a reference, whose text changes
// with the next failure or clear.
int32_t SkeletonLoad_ErrorCount() { return s_skeletonLoadErrors; }
const std::string& SkeletonLoad_LastError() { return s_skeletonLoadLastError; }
void SkeletonLoad_ClearErrors()
{
    s_skeletonLoadErrors = 0;
    s_skeletonLoadLastError.clear();
}

// Returns false, with the reason in why, only when the record does not fit its layout. With block
// at 1000 and two entries, the offsets lie at 1004 and the head at 1012; from version 2 on the
// page count is at 1028 and the texts start at 1032, followed by the page sizes. Up to version 1,
// three page values at 1028 put the texts at 1040.
bool Sprite_LoadSkeletonRecord(CSprite* sprite, uint32_t recordAt, uint64_t block, char* why, size_t whySize)
{
    const WadSpan f = Wad_FileSpan();
    uint32_t entries = 0;
    // The count is widened before multiplying, so a huge one fails the check instead of wrapping
    // to a small size.
    if (!f.Read(block, entries) || !f.Has(block + 4, uint64_t(entries) * 4)) {
        snprintf(why, whySize, "the skeleton page entries at offset %llu do not fit in the file",
                 static_cast<unsigned long long>(block));
        return false;
    }
    block += 4;
    sprite->m_entryOffsets.assign(entries, 0);
    for (uint32_t i = 0; i < entries; ++i) {
        uint32_t e = 0;
        f.Read(block + 4ull * i, e);
        // An offset of 0 is kept as it is, without a check; any other must have 22 bytes in the
        // file.
        if (e != 0 && !f.Has(e, 22)) {
            snprintf(why, whySize, "skeleton page entry %u at offset %u lies outside the file", i, e);
            return false;
        }
        sprite->m_entryOffsets[i] = e;
    }
    block += 4ull * entries;
    uint32_t head[4] = {};  // version, unused, JSON length, atlas length
    for (int k = 0; k < 4; ++k) f.Read(block + 4ull * k, head[k]);
    // The reads above came before this check, but nothing uses the head until it has passed.
    if (!f.Has(block, 16)) {
        snprintf(why, whySize, "the skeleton block at offset %llu is cut short", static_cast<unsigned long long>(block));
        return false;
    }
    block += 16;
    const uint32_t version = head[0], jsonLength = head[2], atlasLength = head[3];
    // The return below adds nothing to the skeleton table, so Sprite_GetSkeleton gives null for
    // such a sprite.
    if (version > kSkeletonRecordVersion) {
        // A layout this loader does not know: the sprite stays a skeleton
        // sprite without skeleton data, and the rest of the game loads.
        uint32_t nameAt = 0;
        const char* name = nullptr;
        if (!f.Read(recordAt, nameAt) || !Wad_String(nameAt, name) || !name) name = "";
        ErrorConsole_Output("Sprite %s: skeleton data of version %u is not read\n", name, version);
        sprite->m_kind = SPRITE_KIND_SKELETON;
        sprite->m_frameCount = INT32_MAX;
        return true;
    }
    uint32_t pageCount = 1;
    int32_t single[3] = {};
    // The old layout has exactly one page. Its second and third values become the width and
    // height; the first is not used.
    if (version <= 1) {
        if (!f.Has(block, 12)) {
            snprintf(why, whySize, "the skeleton page values at offset %llu lie outside the file",
                     static_cast<unsigned long long>(block));
            return false;
        }
        for (int k = 0; k < 3; ++k) f.Read(block + 4ull * k, single[k]);
        block += 12;
    } else if (!f.Read(block, pageCount) || pageCount > 65536) {
        snprintf(why, whySize, "the skeleton page count at offset %llu is out of range",
                 static_cast<unsigned long long>(block));
        return false;
    } else {
        block += 4;
    }
    // Added in 64 bits, as two 32-bit lengths could wrap and pass the check below.
    const uint64_t texts = uint64_t(jsonLength) + atlasLength;
    if (!f.Has(block, texts) || (version >= 2 && !f.Has(block + texts, uint64_t(pageCount) * 12))) {
        snprintf(why, whySize, "the skeleton texts at offset %llu do not fit in the file",
                 static_cast<unsigned long long>(block));
        return false;
    }
    // A copy, because unscrambling rewrites the text in place and the file's own bytes must stay
    // as they are for another read.
    std::vector<uint8_t> text(f.data + block, f.data + block + texts);
    // The page count is at most 65536 here, which bounds this to 786432 bytes.
    std::vector<int32_t> sizes(size_t(pageCount) * 3);
    std::vector<TPageEntry*> pages(pageCount, nullptr);  // taken from the sprite when asked
    if (version >= 2) {
        for (size_t k = 0; k < sizes.size(); ++k) f.Read(block + texts + 4 * k, sizes[k]);
    } else {
        sizes = {single[1], single[2], 0};
    }

    auto skeleton = std::make_unique<CSkeletonSprite>();
    // The sprite is passed as the owner, so its pages are found through m_entryOffsets, filled
    // above.
    skeleton->LoadFromMemoryPages(text.data(), jsonLength, atlasLength, sizes.data(), int32_t(pageCount), pages.data(),
                                  sprite);
    // A skeleton that failed is reported but stored all the same, so code that gets one from the
    // table has to ask IsValid before using its data.
    if (!skeleton->IsValid()) {
        uint32_t nameAt = 0;
        const char* name = nullptr;
        if (!f.Read(recordAt, nameAt) || !Wad_String(nameAt, name) || !name) name = "";
        SkeletonRecord_Banner(name, skeleton->m_error);
    }
    // Unlike Sprite_SetSkeleton, this leaves the sprite's size, origin, name and index untouched.
    sprite->m_kind = SPRITE_KIND_SKELETON;
    sprite->m_frameCount = INT32_MAX;
    g_SkeletonSprites[sprite] = std::move(skeleton);
    g_pSkeletonSpriteLoaded();
    return true;
}

namespace {

// The request holds plain character pointers, while the joined names passed in are temporaries, so
// each name gets its own copy, end mark included.
char* SkeletonAddExt_Name(const std::string& name)
{
    auto* copy = static_cast<char*>(MEM_ALLOC(name.size() + 1));
    memcpy(copy, name.c_str(), name.size() + 1);
    return copy;
}

void SkeletonAddExt_FreeFolder(void* folder)
{
    // The type must match the new std::string that Sprite_AddSkeletonExt puts in loader, since
    // deleting through void* would not run the destructor.
    delete static_cast<std::string*>(folder);
}

// The request's end on the main thread: both texts read by the manager; the
// page images are read and made into textures here.
bool SkeletonAddExt_Apply(ImageLoadRequest* r)
{
    // Looked up again by index, as the sprite may have been deleted since the request was made.
    // File 0 is the atlas and file 1 the JSON, the order in which Sprite_AddSkeletonExt adds them.
    CSprite* sprite = Sprite_Data(r->sprite);
    if (!sprite || r->files.size() != 2 || !r->files[0].data || !r->files[1].data) return false;
    auto skeleton = std::make_unique<CSkeletonSprite>();
    const auto* folder = static_cast<const std::string*>(r->loader);
    if (!skeleton->LoadFromTexts(reinterpret_cast<const char*>(r->files[0].data), size_t(r->files[0].size),
                                 reinterpret_cast<const char*>(r->files[1].data), size_t(r->files[1].size),
                                 folder ? *folder : std::string()))
        return false;
    // Reached only with a loaded skeleton; on failure the sprite keeps what it had.
    Sprite_SetSkeleton(sprite, std::move(skeleton), r->create[0], r->create[1]);
    return true;
}

}  // namespace

// Returns the new sprite's index without waiting for the files. Until the request is applied, the
// sprite has no skeleton and Sprite_GetSkeleton gives null for it.
int32_t Sprite_AddSkeletonExt(const char* fileName, int32_t xOrigin, int32_t yOrigin)
{
    std::string base, folder;
    Skeleton_SplitPath(fileName, &base, &folder);
    // Found by its index only, as the other sprites sprite_add_ext makes.
    const int32_t index = Sprite_Add(new CSprite(), false);
    auto* r = TextureLoadRequest_Init(new ImageLoadRequest(), fileName, index, 1, xOrigin, yOrigin, 0);
    r->files.push_back(ImageLoadRequest::File{SkeletonAddExt_Name(folder + base + ".atlas")});
    r->files.push_back(ImageLoadRequest::File{SkeletonAddExt_Name(folder + base + ".json")});
    r->loader = new std::string(folder);
    r->freeLoader = SkeletonAddExt_FreeFolder;
    r->apply = SkeletonAddExt_Apply;
    // The files, the folder and both callbacks are set before this call, since the manager knows
    // the request from here on.
    g_TextureLoadManager.AddImageRequest(r);
    // The guard lasts to the end of the function, so the state is changed under the manager's
    // lock.
    MutexGuard guard(g_TextureLoadManager.Lock());
    r->state = 2;
    return index;
}

namespace {

// Stores each name as element i of a value that starts as 0 (no names leave it 0).
void SkeletonSprite_InfoNames(ZBObjectBase* s, const char* member, const std::vector<std::string>& names)
{
    RValue list;
    RValue_InitReal(&list, 0);
    for (size_t i = 0; i < names.size(); ++i) {
        RValue name;
        RValue_InitString(&name, names[i].c_str());
        Array_SetValue(&list, &name, nullptr, int32_t(i));
        // The temporary string is released on each round, after the list has been given it.
        RValue_Release(&name);
    }
    s->AddRValue(member, &list, PROP_DEFAULT);
    RValue_Release(&list);
}

}  // namespace

// Fills the struct in two parts: the atlas members are written even for a skeleton without data,
// the names, bones and slots only with it.
void SkeletonSprite_AddInfo(const CSkeletonSprite& skeleton, ZBObjectBase* s)
{
    const int32_t pages = skeleton.GetAtlasPageCount();
    s->AddInt("num_atlas", pages, PROP_DEFAULT);
    RValue textures;
    // Starts as the number 0 and stays so when there are no pages, so a script may meet a number
    // here instead of an array.
    RValue_InitReal(&textures, 0);
    for (int32_t p = 0; p < pages; ++p) {
        RValue id;
        RValue_InitReal(&id, SkeletonPage_Texture(skeleton.m_atlas->pages[size_t(p)]));
        Array_SetValue(&textures, &id, nullptr, p);
    }
    s->AddRValue("atlas_textures", &textures, PROP_DEFAULT);
    RValue_Release(&textures);
    s->AddBool("premultiplied", skeleton.IsPremultiplied(), PROP_DEFAULT);
    const SkelData* data = skeleton.m_data;
    if (!data) return;
    SkeletonSprite_InfoNames(s, "animation_names", skeleton.ListAnimations());
    SkeletonSprite_InfoNames(s, "skin_names", skeleton.ListSkins());
    RValue list;
    RValue_InitReal(&list, 0);
    for (size_t i = 0; i < data->bones.size(); ++i) {
        const SkelBoneData& b = data->bones[i];
        RValue bone;
        ZBObjectBase* o = RValue_SetNewStruct(&bone);
        RValue parent;
        RValue_InitUndefined(&parent);
        // A bone without a parent keeps undefined here, which tells it from one whose parent has a
        // name.
        if (b.parent >= 0) RValue_InitString(&parent, data->bones[size_t(b.parent)].name.c_str());
        o->AddRValue("parent", &parent, PROP_DEFAULT);
        RValue_Release(&parent);
        o->AddString("name", b.name.c_str(), PROP_DEFAULT);
        o->AddInt("index", b.index, PROP_DEFAULT);
        const std::pair<const char*, float> reals[] = {{"length", b.length},
                                                       {"x", b.x},
                                                       {"y", b.y},
                                                       {"rotation", b.rotation},
                                                       {"scale_x", b.scaleX},
                                                       {"scale_y", b.scaleY},
                                                       {"shear_x", b.shearX},
                                                       {"shear_y", b.shearY}};
        for (const auto& [name, value] : reals) o->AddReal(name, value, PROP_DEFAULT);
        // Transform modes: 0 normal, 1 translation only (the only other one read).
        o->AddInt("transform_mode", b.onlyTranslation ? 1 : 0, PROP_DEFAULT);
        Array_SetValue(&list, &bone, nullptr, int32_t(i));
        RValue_Release(&bone);
    }
    s->AddRValue("bones", &list, PROP_DEFAULT);
    RValue_Release(&list);
    // The same variable now collects the slots; the bones were released just above, so nothing of
    // them is carried over.
    RValue_InitReal(&list, 0);
    const std::vector<CSkeletonSprite::SlotInfo> infos = skeleton.GetSlotData();
    for (size_t i = 0; i < data->slots.size(); ++i) {
        const SkelSlotData& d = data->slots[i];
        // Matches slot i because GetSlotData walks the same slots in the same order.
        const CSkeletonSprite::SlotInfo& info = infos[i];
        RValue slot;
        ZBObjectBase* o = RValue_SetNewStruct(&slot);
        o->AddString("name", d.name.c_str(), PROP_DEFAULT);
        o->AddInt("index", d.index, PROP_DEFAULT);
        o->AddString("bone", info.bone.c_str(), PROP_DEFAULT);
        o->AddString("attachment", info.attachment.c_str(), PROP_DEFAULT);
        const SkelColor& c = d.color;
        for (const auto& [name, value] : {std::pair{"red", c.r}, {"green", c.g}, {"blue", c.b}, {"alpha", c.a}})
            o->AddReal(name, value, PROP_DEFAULT);
        o->AddInt("blend_mode", int32_t(d.blend), PROP_DEFAULT);
        // The four dark members exist only on slots that have a dark colour, so a script must test
        // for them before reading.
        if (d.hasDark) {
            const SkelColor& k = d.dark;
            for (const auto& [name, value] :
                 {std::pair{"dark_red", k.r}, {"dark_green", k.g}, {"dark_blue", k.b}, {"dark_alpha", k.a}})
                o->AddReal(name, value, PROP_DEFAULT);
        }
        // The names come from all skins, sorted and without repeats; a slot no skin has an entry
        // for gets the number 0.
        SkeletonSprite_InfoNames(o, "attachments", skeleton.GetInfo(d.name.c_str()));
        Array_SetValue(&list, &slot, nullptr, int32_t(i));
        RValue_Release(&slot);
    }
    s->AddRValue("slots", &list, PROP_DEFAULT);
    RValue_Release(&list);
}
