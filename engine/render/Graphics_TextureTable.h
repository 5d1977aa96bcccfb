// The texture table: every image the engine draws lives in a texture page named
// by a texture id, an index into this table. Entries come from the data file's
// texture pages ("TXTR"), from images and render targets made at run time and
// from font glyph sheets. The embedded images ("EMBI") and the fallback texture
// chosen from them are in Graphics_EmbeddedImages; the quads drawn from page
// entries and ids are in Graphics_TextureDraw.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/TexturePages.h"
#include "data/Wad.h"
#include "render/Render_State.h"

struct GRTexture;

// The table, its page map and the white page's id are g_Render.textures.

// The last texture id the table gives out: page entries, which sprite frames,
// tiles and whole-texture draws are made of, hold a texture id in 16 bits.
constexpr int32_t kGR_TextureLastId = 32767;

// A free entry (a freed one first); -1, with a line on the error console, when
// every id up to kGR_TextureLastId is in use. Every creation below then gives
// -1 and keeps nothing it made.
int32_t GR_Texture_Alloc();
int32_t GR_Texture_Register(GRTexture* texture, int32_t width, int32_t height);
// flags bit 0 set: the image is halved under the global texture scale. Only the image's
// header is read; its pixels are decoded when the page is first drawn. Without image data
// the entry has no texture and a 1 x 1 size until the reader sets the stated size.
int32_t GR_Texture_CreateFromPage(const uint8_t* image, uint32_t length, uint32_t flags);
int32_t GR_Texture_Create(int32_t width, int32_t height, const void* data, size_t length, uint32_t format);
int32_t GR_Texture_CreateFromImage(const uint8_t* image, size_t length);
int32_t GR_Texture_CreateRenderTarget(int32_t width, int32_t height, bool renderTarget, bool depth, int32_t multisample,
                                      uint32_t format);
int32_t GR_Texture_CreateFontPage(int32_t width, int32_t height, const uint8_t* coverage);
void GR_Texture_ClearTable();
void GR_Texture_Free(int32_t id);
// Frees the GPU copies (all false keeps those marked as kept by the back-end).
void GR_Texture_FlushAll(bool all);

// The one way from drawing to loading: a page that is not ready is handed to
// the makeReady hook (force: load even when automatic loading is off; it is
// set for pages of the engine's own groups too).
bool GR_Texture_EnsureLoaded(int32_t id, bool acceptPending, bool force, bool synchronous, bool wholeGroup);
CTexture* GR_Texture_Get(int32_t id, bool acceptPending = false, bool force = false, bool synchronous = false,
                         bool wholeGroup = true);
CTexture* GR_Texture_GetLoaded(int32_t id);
GRTexture* GR_Texture_GetNative(int32_t id);
void GR_Texture_Preload(int32_t id);
float GR_Texture_GetUVWidth(int32_t id);
float GR_Texture_GetUVHeight(int32_t id);
float GR_Texture_GetUVWidthOfEntry(const TPageEntry* entry);
float GR_Texture_GetUVHeightOfEntry(const TPageEntry* entry);

// Whether the entry is a data-file page kept in a file of its own (a texture
// group's page file) rather than in the data file.
bool GR_Texture_IsExternalPage(int32_t id);
// A data-file page whose record asks for mip levels (in the data file or in a
// group's page file): its texture takes the count and is marked for them, so
// that the marked-only mip mode builds them.
void GR_Texture_MarkMipLevels(GRTexture* texture, int32_t mipLevels);
// Decodes a data-file page held in the data file; false when it has none or
// it does not decode (the entry is then marked failed).
bool GR_Texture_LoadPage(int32_t id);

// Texture loading sits above this table: the texture load manager fills
// makeReady (start the load of a page that is not ready, when automatic
// loading or force allows; true when it is ready on return) and fallback (the
// texture drawn meanwhile, -1 for none: then the embedded fallback image);
// the texture groups fill pagesRead (after "TXTR": textures learn their
// groups). Unset, pages are not loaded and nothing else happens.
// Same-folder: breaks the include cycles Graphics_TextureTable <-> Texture_LoadManager and
// Graphics_TextureTable <-> Texture_Groups; filled by those two at start-up.
struct TextureReadyHooks {
    bool (*makeReady)(int32_t id, bool force, bool synchronous) = nullptr;
    int32_t (*fallback)() = nullptr;
    void (*pagesRead)() = nullptr;
};
// A hook (wiring, not state): stays out of g_Render.
extern TextureReadyHooks g_TextureReadyHooks;

// The white 1 x 1 page made at graphics start-up (its id -1 before).
void GR_Texture_CreateWhitePage();
void GR_Texture_FreeWhitePage();

// The "TXTR" reader: parses the pages, creates one entry per page, fills the page
// map and turns every page entry's page number into its texture id.
bool GR_Texture_LoadTXTR(const WadChunk& chunk);

// Graphics start-up registers the "TXTR" reader above and the "EMBI" reader with the
// chunk table.
void GR_Texture_RegisterChunkReaders();
