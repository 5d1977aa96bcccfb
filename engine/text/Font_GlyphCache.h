// Fonts from font files through FreeType: the face and its file bytes, and the
// glyph cache that rasterises each glyph on its first lookup into a cell of
// one square RGBA texture, reusing the least recently used cell when the
// texture is full. SDF glyphs come from FreeType's "bsdf" renderer.
#pragma once

#include <cstdint>
#include <vector>

class CFontTX;
struct FontGlyph;

// Texture page size for fonts built at run time.
inline int64_t g_FontTexturePageSize = 1024;

struct GlyphCacheCell {
    GlyphCacheCell* next = nullptr;  // towards least recent
    GlyphCacheCell* prev = nullptr;  // towards most recent
    FontGlyph* glyph = nullptr;
    int32_t x = 0, y = 0;  // top-left inside the texture
    int32_t lastUsed = -1;  // frame number
};

struct GlyphCache {
    GlyphCacheCell* mostRecent = nullptr;
    GlyphCacheCell* leastRecent = nullptr;
    int32_t textureId = -1;
    int32_t cellCount = 0;
    int32_t cellWidth = -1, cellHeight = -1;  // the largest glyph bitmap seen so far
    int32_t textureWidth = 0, textureHeight = 0;
    int32_t padX = 2, padY = 2;
    bool sdf = false;
    bool sdfDirect = false;  // SDF from the outline (never set)
    int32_t spread = 8;
    int32_t rebuilds = 0;  // times the cells were laid out again
    // By glyph index: the glyphs whose bitmap is larger than the texture, found
    // since the cells were last laid out. They draw nothing and are not
    // rasterised again on every lookup (a huge font's glyphs would take
    // seconds a line).
    std::vector<bool> tooLarge;
};

struct FontFreeType {
    std::vector<uint8_t> fileBytes;  // the face reads them for its lifetime
    void* face = nullptr;            // FT_Face
    GlyphCache cache;
    ~FontFreeType();
};

// FreeType start-up: the library and the default SDF spread from its "bsdf"
// module. Shut-down closes the library.
void Font_InitAll();
void Font_EndAll();
// Gives FreeType's "bsdf" module the font's spread when it differs from the
// last one given (font-file fonts only).
void Font_SetFreeTypeSpread(const CFontTX* font);
// The frame number cells are stamped with (the batch's frame counter).
int32_t Font_FrameNumber();

// The glyph at index of a FreeType font, rasterised into the cache when it is
// not there yet, its cell stamped with the frame number.
const FontGlyph* GlyphCache_Touch(const CFontTX* font, int32_t index);
// Empties the cache and lays out the cells for the current cell size.
void GlyphCache_Rebuild(CFontTX* font);

// The system font folders searched after the save area and the game folder.
bool FontFile_SystemExists(const char* name);
bool FontFile_ReadSystem(const char* name, std::vector<uint8_t>* bytes);

// Whether a drop-shadow pass is needed for the font (own settings when null).
bool Font_HasSDFEffects(const CFontTX* font, const struct FontEffects* settings);
// Binds the SDF shader, the SDF effect shader or the SDF blur shader (shadow
// pass with a drop shadow) for the font; Font_EndSDFDraw returns to the default.
void Font_BeginSDFDraw(const CFontTX* font, bool shadowPass, const struct FontEffects* settings);
void Font_EndSDFDraw();
// Frees the SDF shaders' GPU objects (shut-down, before the device goes).
void Font_ReleaseSDFShaders();
