// The texture table, texture pages from the data file and embedded images.
#include "render/Graphics_TextureTable.h"

#include <cstring>

#include "data/Form.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_EmbeddedImages.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Render_State.h"

TextureReadyHooks g_TextureReadyHooks;

namespace {

// Group and page number become -1 because 0 is a valid index. The entry is still not in use
// afterwards: the caller of GR_Texture_Alloc has to set inUse, or the next call hands out the same
// id again.
void ClearEntry(CTexture* t)
{
    memset(t, 0, sizeof *t);
    t->group = -1;
    t->pageNumber = -1;
}

// Checks the range only; a freed entry is returned too, so callers that need a live one test inUse
// themselves.
CTexture* Entry(int32_t id)
{
    return (id >= 0 && id < g_Render.textures.count) ? g_Render.textures.table[id] : nullptr;
}

// Takes over a back-end texture: the entry's actual size and texel sizes follow it.
void AdoptTexture(CTexture* t, GRTexture* texture)
{
    // The entry's width and height are left to the caller, since the image's stated size may
    // differ from the texture's actual size; the UV size functions work from that difference.
    t->texture = texture;
    t->borrowed = false;
    if (texture && texture->width > 0 && texture->height > 0) {
        t->textureWidth = uint16_t(texture->width);
        t->textureHeight = uint16_t(texture->height);
        t->texelWidth = 1.0f / float(texture->width);
        t->texelHeight = 1.0f / float(texture->height);
    }
}

// Loads a data-file page that has no texture of its own from its image bytes. A page
// that failed is not tried again: its bytes in the data file do not change.
bool LoadPage(CTexture* t)
{
    if (t->pageNumber < 0 || size_t(t->pageNumber) >= g_TexturePages.size() || t->loadFailed)
        return false;
    const TexturePageRecord& page = g_TexturePages[size_t(t->pageNumber)];
    if (!page.image) {
        // Pages kept outside the data file come through the texture groups' loader.
        t->loadFailed = -1;
        return false;
    }
    int32_t w = 0, h = 0;
    GRTexture* texture = GR_Texture_CreateFromBlob(page.image, page.imageLength, &w, &h, (page.flags & 1) != 0);
    if (!texture) {
        t->loadFailed = -1;
        return false;
    }
    // The mip count was stored in the entry when the pages were read, so a texture made later gets
    // the same mark as one made at that time.
    GR_Texture_MarkMipLevels(texture, t->mipLevels);
    AdoptTexture(t, texture);
    t->width = uint16_t(w);
    t->height = uint16_t(h);
    t->loadFailed = 0;
    return true;
}

// A borrowed fallback does not count as ready, so each later request asks the makeReady hook for
// the page's real texture again.
bool Ready(const CTexture* t)
{
    return t->texture && !t->borrowed;
}

// An entry lets go of its own texture once its image turned out not to decode: the
// page is failed, and draws with the fallback images from then on.
void DropUndecodable(CTexture* t)
{
    // A borrowed texture belongs to another entry and must not be freed through this one.
    if (!t->texture || t->borrowed || !(t->texture->flags & kGR_TextureUndecodable))
        return;
    GRTexture* texture = t->texture;
    t->texture = nullptr;
    t->loadFailed = -1;
    // Quads already in the batch may still use the texture, so they are drawn before it is freed.
    // The residency hook also runs before the free, while the texture can still be read, and after
    // the entry has let go of it.
    GR_Batch_Flush();
    if (g_pGR_TextureResidencyChanged)
        g_pGR_TextureResidencyChanged(texture);
    GR_Texture_FreeNative(texture);
}

}  // namespace

void GR_Texture_MarkMipLevels(GRTexture* texture, int32_t mipLevels)
{
    if (mipLevels == 0)
        return;
    texture->mipLimit = mipLevels;
    texture->flags |= kGR_TextureMipsMarked;
}

// ---- table management -----------------------------------------------------------------------

int32_t GR_Texture_Alloc()
{
    // The lowest freed id is reused before the table grows.
    for (int32_t i = 0; i < g_Render.textures.count; ++i) {
        if (!g_Render.textures.table[i]->inUse) {
            ClearEntry(g_Render.textures.table[i]);
            return i;
        }
    }
    RenderTextures& textures = g_Render.textures;
    // With the last id at 32767, a count of 32768 means ids 0 to 32767 are all taken.
    if (textures.count > kGR_TextureLastId) {
        ErrorConsole_Output("Cannot create a texture: all %d texture ids are in use\n", kGR_TextureLastId + 1);
        return -1;
    }
    // Growing may move the array of pointers but not the entries, which are allocated one by one,
    // so a CTexture pointer held by a caller stays valid across this call.
    textures.table =
        static_cast<CTexture**>(MEM_REALLOC(textures.table, sizeof(CTexture*) * size_t(textures.count + 1)));
    CTexture* t = static_cast<CTexture*>(MEM_ALLOC(sizeof(CTexture)));
    ClearEntry(t);
    textures.table[textures.count] = t;
    return textures.count++;
}

int32_t GR_Texture_Register(GRTexture* texture, int32_t width, int32_t height)
{
    const int32_t id = GR_Texture_Alloc();
    if (id < 0) {
        // Handed over: kept by no entry, it goes now.
        GR_Texture_FreeNative(texture);
        return -1;
    }
    CTexture* t = g_Render.textures.table[id];
    t->inUse = true;
    t->texture = texture;
    // Both sizes come from the caller here, not from the texture, which may be null. A size of 0
    // gets a texel size of 1 instead of a division by zero.
    t->width = t->textureWidth = uint16_t(width);
    t->height = t->textureHeight = uint16_t(height);
    t->texelWidth = width > 0 ? 1.0f / float(width) : 1.0f;
    t->texelHeight = height > 0 ? 1.0f / float(height) : 1.0f;
    if (texture)
        texture->textureId = id;
    return id;
}

int32_t GR_Texture_CreateFromPage(const uint8_t* image, uint32_t length, uint32_t flags)
{
    const int32_t id = GR_Texture_Alloc();
    if (id < 0)
        return -1;
    CTexture* t = g_Render.textures.table[id];
    t->inUse = true;
    // The 1 x 1 size stands when there is no image or no texture could be made from it;
    // GR_Texture_LoadTXTR then replaces it with the size in the page's record.
    t->width = t->height = t->textureWidth = t->textureHeight = 1;
    t->texelWidth = t->texelHeight = 1.0f;
    if (image) {
        int32_t w = 0, h = 0;
        GRTexture* texture = GR_Texture_CreateFromBlob(image, length, &w, &h, (flags & 1) != 0);
        if (texture) {
            AdoptTexture(t, texture);
            texture->textureId = id;
            t->width = uint16_t(w);
            t->height = uint16_t(h);
        } else {
            // Marked failed, so that LoadPage does not try the same bytes again.
            t->loadFailed = -1;
        }
    }
    return id;
}

// Enters a new back-end texture in the table; returns its id.
static int32_t AddTextureEntry(GRTexture* texture, int32_t width, int32_t height)
{
    // Takes ownership of the texture: when no id is left it is freed here, and the caller must not
    // use it after a result of -1.
    const int32_t id = GR_Texture_Alloc();
    if (id < 0) {
        GR_Texture_FreeNative(texture);
        return -1;
    }
    CTexture* t = g_Render.textures.table[id];
    t->inUse = true;
    AdoptTexture(t, texture);
    texture->textureId = id;
    t->width = uint16_t(width);
    t->height = uint16_t(height);
    return id;
}

int32_t GR_Texture_Create(int32_t width, int32_t height, const void* data, size_t length, uint32_t format)
{
    // Bytes per pixel for the format id; formats not listed count as 1.
    uint32_t bpp = 1;
    switch (format) {
    case 6:
    case 10: bpp = 4; break;
    case 9:
    case 11:
    case 13: bpp = 2; break;
    case 14: bpp = 8; break;
    case 15: bpp = 16; break;
    default: break;
    }
    GRTexture* texture = nullptr;
    // The length decides how the data is read: for 4 x 4 in format 6, exactly 64 bytes are taken
    // as raw pixels, and any other length goes to the encoded-image path. A wrong length for raw
    // pixels is therefore not reported as such.
    if (width > 0 && height > 0 && length == size_t(width) * size_t(height) * bpp)
        texture = GR_Texture_CreateFromPixels(data, length, width, height, format);
    else
        texture = GR_Texture_CreateFromBlob(static_cast<const uint8_t*>(data), length, nullptr, nullptr);
    if (!texture)
        return -1;
    return AddTextureEntry(texture, width, height);
}

int32_t GR_Texture_CreateFromImage(const uint8_t* image, size_t length)
{
    int32_t w = 0, h = 0;
    GRTexture* texture = GR_Texture_CreateFromBlob(image, length, &w, &h);
    if (!texture)
        return -1;
    return AddTextureEntry(texture, w, h);
}

int32_t GR_Texture_CreateRenderTarget(int32_t width, int32_t height, bool renderTarget, bool depth, int32_t multisample,
                                      uint32_t format)
{
    // The sample count sits above the two flag bits: a render target with depth and 4 samples
    // gives 2 + 4 + 32 = 38.
    const uint32_t flags = (renderTarget ? 2u : 0u) + (depth ? 4u : 0u) + (uint32_t(multisample) << 3);
    GRTexture* texture = GR_Texture_CreateNative(width, height, 0, flags, format);
    return AddTextureEntry(texture, width, height);
}

int32_t GR_Texture_CreateFontPage(int32_t width, int32_t height, const uint8_t* coverage)
{
    if (width <= 0 || height <= 0 || !coverage)
        return -1;
    const size_t n = size_t(width) * size_t(height);
    uint32_t* pixels = static_cast<uint32_t*>(MEM_ALLOC(n * 4));
    // Coverage becomes the alpha of a white pixel, so the draw colour tints the glyph: coverage
    // 0x80 gives 0x80FFFFFF.
    for (size_t i = 0; i < n; ++i)
        pixels[i] = uint32_t(coverage[i]) << 24 | 0xFFFFFFu;
    const int32_t id = GR_Texture_Create(width, height, pixels, n * 4, 6);
    MEM_FREE(pixels);
    if (id >= 0 && !GR_Texture_Get(id)) {
        GR_Texture_Free(id);
        return -1;
    }
    return id;
}

void GR_Texture_ClearTable()
{
    // Every GPU texture first, each entry letting go of its texture before it is freed,
    // so that what a freed texture tells its group reads no freed entry or texture.
    for (int32_t i = 0; i < g_Render.textures.count; ++i) {
        CTexture* t = g_Render.textures.table[i];
        // A borrowed texture is freed through the entry that owns it; freeing it here as well
        // would free it twice.
        GRTexture* texture = t->borrowed ? nullptr : t->texture;
        t->texture = nullptr;
        if (texture)
            GR_Texture_FreeNative(texture);
    }
    for (int32_t i = 0; i < g_Render.textures.count; ++i)
        MEM_FREE(g_Render.textures.table[i]);
    MEM_FREE(g_Render.textures.table);
    g_Render.textures.table = nullptr;
    g_Render.textures.count = 0;
    // The ids kept outside the table go with it. With whiteId back at -1,
    // GR_Texture_CreateWhitePage makes a new page instead of returning early.
    g_Render.textures.pageMap.clear();
    g_Render.textures.whiteId = -1;
    g_Render.textures.fallbackId = -1;
}

void GR_Texture_Free(int32_t id)
{
    CTexture* t = Entry(id);
    if (!t)
        return;
    // The entry lets go first, so that the group the freed texture reports to
    // counts the page as no longer loaded.
    GRTexture* texture = t->borrowed ? nullptr : t->texture;
    t->texture = nullptr;
    t->borrowed = false;
    if (texture) {
        // Queued quads may still use the texture, so the batch is drawn before the texture goes.
        GR_Batch_Flush();
        if (g_pGR_TextureResidencyChanged)
            g_pGR_TextureResidencyChanged(texture);
        GR_Texture_FreeNative(texture);
    }
    // A data-file page keeps its id, because page entries name it by that id and it can be loaded
    // again. Other ids become free for GR_Texture_Alloc.
    if (t->pageNumber == -1)
        t->inUse = false;
}

void GR_Texture_FlushAll(bool all)
{
    for (int32_t i = 0; i < g_Render.textures.count; ++i) {
        CTexture* t = g_Render.textures.table[i];
        // Borrowed textures are skipped because their owner's entry handles them. With all set,
        // textures whose GPU copy is their only one are flushed too.
        if (t->texture && !t->borrowed && (all || !(t->texture->flags & kGR_TextureKeptOnFlush)))
            GR_Texture_Flush(t->texture);
    }
}

// ---- lookup ---------------------------------------------------------------------------------

// Pages kept outside the data file go through the texture load manager.
bool GR_Texture_IsExternalPage(int32_t id)
{
    const CTexture* t = Entry(id);
    return t && t->pageNumber >= 0 && size_t(t->pageNumber) < g_TexturePages.size() &&
           !g_TexturePages[size_t(t->pageNumber)].image;
}

// Meant for a page without a texture of its own: the new texture replaces the entry's pointer, and
// the previous one is not freed.
bool GR_Texture_LoadPage(int32_t id)
{
    CTexture* t = Entry(id);
    return t && LoadPage(t);
}

bool GR_Texture_EnsureLoaded(int32_t id, bool acceptPending, bool force, bool synchronous, bool)
{
    CTexture* t = Entry(id);
    if (!t || !t->inUse)
        return false;
    // Comes before the readiness test, so that a page whose image turned out undecodable counts as
    // not ready in this same call.
    DropUndecodable(t);
    if (!Ready(t) && g_TextureReadyHooks.makeReady)
        g_TextureReadyHooks.makeReady(id, force || t->internalGroup, synchronous);
    // The hook's own answer is not used; readiness is read from the entry again. With
    // acceptPending, an entry in use gives true even while it has no texture.
    return acceptPending || Ready(t);
}

CTexture* GR_Texture_Get(int32_t id, bool acceptPending, bool force, bool synchronous, bool wholeGroup)
{
    CTexture* t = Entry(id);
    if (!t || !t->inUse)
        return nullptr;
    // With acceptPending the entry may come back without a texture, and no fallback is put in.
    if (GR_Texture_EnsureLoaded(id, acceptPending, force, synchronous, wholeGroup))
        return t;
    if (Ready(t)) {
        ErrorConsole_Output("State error for texture %d\n", id);
        return t;
    }
    // Not loaded: draw with the fallback sprite's image meanwhile, or, when that
    // is not there either, with the fallback texture's.
    const int32_t spriteFallback = g_TextureReadyHooks.fallback ? g_TextureReadyHooks.fallback() : -1;
    // The candidates are loaded with force and through GR_Texture_EnsureLoaded, not
    // GR_Texture_Get, so a fallback that fails does not look for a fallback in turn. A page is not
    // its own fallback.
    for (const int32_t fallback : {spriteFallback, g_Render.textures.fallbackId}) {
        if (fallback < 0 || fallback == id || !GR_Texture_EnsureLoaded(fallback, false, true, false, false)) continue;
        CTexture* f = g_Render.textures.table[fallback];
        if (!Ready(f)) continue;
        // Only the texture pointer is shared. The entry keeps its own sizes, and the borrowed mark
        // keeps the freeing and flushing code away from the other entry's texture.
        t->texture = f->texture;
        t->borrowed = true;
        return t;
    }
    return nullptr;
}

// Starts no load: the entry may have no texture yet, or a borrowed one.
CTexture* GR_Texture_GetLoaded(int32_t id)
{
    CTexture* t = Entry(id);
    return (t && t->inUse) ? t : nullptr;
}

GRTexture* GR_Texture_GetNative(int32_t id)
{
    CTexture* t = GR_Texture_Get(id);
    // A fallback image is not passed off as the page's own texture; the caller gets null instead.
    return (t && !t->borrowed) ? t->texture : nullptr;
}

void GR_Texture_Preload(int32_t id)
{
    // The first call does not force, so a page that is still not ready after it is left alone and
    // borrows no fallback.
    if (GR_Texture_EnsureLoaded(id, false, false, false, true))
        GR_Texture_Get(id, false, true, false, true);
}

float GR_Texture_GetUVWidth(int32_t id)
{
    if (id == -1 || !GR_Texture_EnsureLoaded(id, true, false, false, true))
        return 1.0f;
    const CTexture* t = g_Render.textures.table[id];
    // The share of the texture the image covers: a width of 100 on a texture 128 wide gives 100 /
    // 128 = 0.78125. Pending pages are accepted, as their size is known from the record before
    // they load.
    return float(t->width) * t->texelWidth;
}

float GR_Texture_GetUVHeight(int32_t id)
{
    if (id == -1 || !GR_Texture_EnsureLoaded(id, true, false, false, true))
        return 1.0f;
    const CTexture* t = g_Render.textures.table[id];
    return float(t->height) * t->texelHeight;
}

float GR_Texture_GetUVWidthOfEntry(const TPageEntry* entry)
{
    return entry ? GR_Texture_GetUVWidth(entry->texturePage) : 1.0f;
}

float GR_Texture_GetUVHeightOfEntry(const TPageEntry* entry)
{
    return entry ? GR_Texture_GetUVHeight(entry->texturePage) : 1.0f;
}

void GR_Texture_CreateWhitePage()
{
    if (g_Render.textures.whiteId >= 0)
        return;
    const uint32_t white = 0xFFFFFFFFu;
    // Four bytes match 1 x 1 in format 6, so the value is taken as a raw pixel.
    g_Render.textures.whiteId = GR_Texture_Create(1, 1, &white, 4, 6);
    GR_Texture_Get(g_Render.textures.whiteId);
}

void GR_Texture_FreeWhitePage()
{
    if (g_Render.textures.whiteId < 0)
        return;
    GR_Texture_Free(g_Render.textures.whiteId);
    g_Render.textures.whiteId = -1;
}

// ---- chunks ----------------------------------------------------------------------------------

bool GR_Texture_LoadTXTR(const WadChunk& chunk)
{
    if (!TXTR_Load(chunk))
        return false;
    const size_t n = g_TexturePages.size();
    g_Render.textures.pageMap.assign(n, -1);
    for (size_t i = 0; i < n; ++i) {
        const TexturePageRecord& page = g_TexturePages[i];
        const int32_t id = GR_Texture_CreateFromPage(page.image, page.imageLength, page.flags & 1);
        g_Render.textures.pageMap[i] = id;
        if (id < 0)
            continue;  // no id left for the page: the entries naming it draw nothing
        CTexture* t = g_Render.textures.table[id];
        // Set after creation, because allocating clears the entry. From here on GR_Texture_Free
        // keeps the id reserved for this page.
        t->pageNumber = int32_t(i);
        t->indexInGroup = int32_t(page.groupIndex);
        t->mipLevels = int32_t(page.mipLevels);
        if (!t->texture) {
            const int16_t w = int16_t(page.width & 0xFFFF), h = int16_t(page.height & 0xFFFF);
            t->width = t->textureWidth = uint16_t(w);
            t->height = t->textureHeight = uint16_t(h);
            t->texelWidth = w != 0 ? 1.0f / float(w) : 1.0f;
            t->texelHeight = h != 0 ? 1.0f / float(h) : 1.0f;
        } else {
            // The texture was made before the entry knew its mip count, so it is marked now; pages
            // without a texture are marked when LoadPage makes one.
            GR_Texture_MarkMipLevels(t->texture, t->mipLevels);
        }
    }
    // Entries naming no page were reported by the reader and name no texture.
    for (TPageEntryRecord& r : g_TPageEntries) {
        const int16_t p = r.entry.texturePage;
        if (p >= 0 && size_t(p) < n)
            r.entry.texturePage = int16_t(g_Render.textures.pageMap[size_t(p)]);
    }
    EmbeddedImage_LinkTextures();
    // Called last, when the page map is filled and the page entries hold texture ids.
    if (g_TextureReadyHooks.pagesRead)
        g_TextureReadyHooks.pagesRead();
    return true;
}

void GR_Texture_RegisterChunkReaders()
{
    Form_RegisterChunkLoader("TXTR", GR_Texture_LoadTXTR);
    Form_RegisterChunkLoader("EMBI", EmbeddedImage_LoadChunk);
}
