// Fonts from font files: the file lookup, the face and glyph table, and the
// least-recently-used glyph cache on one texture.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/Error.h"
#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "text/Font_Class.h"
#include "text/Font_GlyphCache.h"
#include "text/Font_Table.h"

namespace {

FT_Library s_ftLibrary = nullptr;
int32_t s_ftSpread = -1;  // the "bsdf" spread last given to FreeType

// 26.6 fixed point rounded up to whole pixels.
int32_t FreeType_Ceil(FT_Pos v) { return static_cast<int32_t>((v + 63) >> 6); }

// A metric in 26.6 rounded up to whole pixels and held within the glyph
// record's 16 bits: the advance of a glyph of tens of thousands of pixels
// would otherwise wrap negative.
int16_t FreeType_Metric16(FT_Pos v)
{
    return static_cast<int16_t>(std::clamp<FT_Pos>((v + 63) >> 6, INT16_MIN, INT16_MAX));
}

FT_Face FreeType_Face(const CFontTX* font) { return static_cast<FT_Face>(font->m_freeType->face); }

// Reads a file with one of the LoadSave readers into bytes; false when it cannot be read.
bool FreeType_ReadWith(uint8_t* (*read)(const char*, int32_t*), const char* name, std::vector<uint8_t>* bytes)
{
    int32_t size = 0;
    uint8_t* block = read(name, &size);
    if (block == nullptr) return false;
    bytes->assign(block, block + std::max(size, 0));
    MEM_FREE(block);
    return true;
}

// The folders that stand in for the system's font folder, in search order.
std::vector<std::string> FontFile_SystemFolders()
{
    std::vector<std::string> folders;
    if (const char* data = getenv("XDG_DATA_HOME"); data != nullptr && *data != 0)
        folders.push_back(std::string(data) + "/fonts");
    else if (const char* home = getenv("HOME"); home != nullptr && *home != 0)
        folders.push_back(std::string(home) + "/.local/share/fonts");
    folders.push_back("/usr/local/share/fonts");
    folders.push_back("/usr/share/fonts");
    return folders;
}

// The path of a system font by its file name, with or without ".ttf"; empty
// when none. Only plain file names are looked up: a name with a folder part
// cannot reach outside the font folders.
std::string FontFile_FindSystem(const char* name)
{
    if (name == nullptr || *name == 0 || strchr(name, '/') != nullptr || strchr(name, '\\') != nullptr ||
        strcmp(name, "..") == 0 || strcmp(name, ".") == 0)
        return {};
    namespace fs = std::filesystem;
    const std::string plain = name, withExt = plain + ".ttf";
    for (const std::string& folder : FontFile_SystemFolders()) {
        std::error_code ec;
        for (const std::string& n : {plain, withExt})
            if (fs::is_regular_file(fs::path(folder) / n, ec)) return (fs::path(folder) / n).string();
        // The font folders are trees: the first file of that name anywhere below.
        for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            const std::string file = it->path().filename().string();
            if ((file == plain || file == withExt) && it->is_regular_file(ec)) return it->path().string();
        }
    }
    return {};
}

// Clears the cell's rectangle with its padding to transparent white.
void GlyphCache_ClearCell(GRTexture* t, const GlyphCache& c, const GlyphCacheCell* cell)
{
    const int32_t x0 = std::max(cell->x - c.padX, 0), y0 = std::max(cell->y - c.padY, 0);
    const int32_t x1 = std::min(cell->x + c.cellWidth + c.padX, t->width);
    const int32_t y1 = std::min(cell->y + c.cellHeight + c.padY, t->height);
    for (int32_t y = y0; y < y1; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(t->pixels) + static_cast<size_t>(y) * static_cast<size_t>(t->width);
        for (int32_t x = x0; x < x1; ++x) row[x] = 0x00FFFFFFu;
    }
}

// One row of the bitmap as alpha bytes, by its pixel mode; false for modes
// that leave the row as cleared.
bool GlyphCache_RowAlpha(const FT_Bitmap& b, int32_t row, uint8_t* out)
{
    const uint8_t* src = b.buffer + static_cast<ptrdiff_t>(row) * b.pitch;
    if (b.pitch < 0) src = b.buffer + static_cast<ptrdiff_t>(b.rows - 1 - row) * -b.pitch;
    const int32_t w = static_cast<int32_t>(b.width);
    for (int32_t x = 0; x < w; ++x) {
        switch (b.pixel_mode) {
        case FT_PIXEL_MODE_MONO: out[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0; break;
        case FT_PIXEL_MODE_GRAY:
        case FT_PIXEL_MODE_LCD:
        case FT_PIXEL_MODE_LCD_V: out[x] = src[x]; break;
        case FT_PIXEL_MODE_GRAY2: out[x] = static_cast<uint8_t>(((src[x >> 2] >> (6 - 2 * (x & 3))) & 3) * 63); break;
        case FT_PIXEL_MODE_GRAY4: out[x] = static_cast<uint8_t>(((src[x >> 1] >> (4 - 4 * (x & 1))) & 15) * 7); break;
        default: return false;
        }
    }
    return true;
}

// Whether a bitmap of w x h pixels below the line's top fits a cell of the
// texture (in 64 bits: a huge font's metrics may be anything).
bool GlyphCache_Fits(const GlyphCache& c, int64_t w, int64_t h)
{
    return std::max<int64_t>(c.cellWidth, w) + 2 * c.padX <= c.textureWidth &&
           std::max<int64_t>(c.cellHeight, h) + 2 * c.padY <= c.textureHeight;
}

// Marks the glyph at index, of w x h pixels below the line's top, as too large
// for the texture; no cell for it. The text then lacks the glyph, so the
// error console says why (once until the cells are laid out again).
GlyphCacheCell* GlyphCache_Refuse(CFontTX* font, size_t index, int64_t w, int64_t h)
{
    const GlyphCache& c = font->m_freeType->cache;
    ErrorConsole_Output("Font %s: glyph U+%04X of %lld x %lld pixels does not fit the glyph cache texture of %d x %d "
                        "pixels and is not drawn\n",
                        font->m_name != nullptr ? font->m_name : "", static_cast<uint32_t>(font->m_glyphs[index].character),
                        static_cast<long long>(w), static_cast<long long>(h), c.textureWidth, c.textureHeight);
    std::vector<bool>& tooLarge = font->m_freeType->cache.tooLarge;
    if (tooLarge.size() <= index) tooLarge.resize(font->m_glyphs.size());
    tooLarge[index] = true;
    return nullptr;
}

GlyphCacheCell* GlyphCache_AddGlyph(CFontTX* font, size_t index, int32_t frame)
{
    FontGlyph* glyph = &font->m_glyphs[index];
    GlyphCache& c = font->m_freeType->cache;
    FT_Face face = FreeType_Face(font);
    FT_Error error = FT_Load_Glyph(face, FT_Get_Char_Index(face, glyph->character), FT_LOAD_DEFAULT);
    if (!error) {
        // The outline alone larger than the texture: refused before it is
        // rendered (the distance field of a glyph of thousands of pixels
        // takes seconds). The bitmap is never smaller than the outline.
        const FT_Glyph_Metrics& m = face->glyph->metrics;
        const int64_t top = std::max<int64_t>(0, (face->size->metrics.ascender - m.horiBearingY + 63) >> 6);
        if (!GlyphCache_Fits(c, m.width >> 6, top + (m.height >> 6)))
            return GlyphCache_Refuse(font, index, m.width >> 6, top + (m.height >> 6));
        // SDF from the outline: FreeType's "sdf" renderer, at the font's spread.
        if (c.sdfDirect) Font_SetFreeTypeSpread(font);
        const FT_Render_Mode mode = c.sdfDirect            ? FT_RENDER_MODE_SDF
                                    : font->m_antialias != 0 ? FT_RENDER_MODE_NORMAL
                                                             : FT_RENDER_MODE_MONO;
        error = FT_Render_Glyph(face->glyph, mode);
        // SDF from the bitmap: FreeType's "bsdf" renderer over the rendered glyph.
        if (!error && c.sdf && !c.sdfDirect) {
            Font_SetFreeTypeSpread(font);
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_SDF);
        }
    }
    const FT_GlyphSlot slot = face->glyph;
    int32_t top = 0;
    if (!error) {
        top = std::max(0, FreeType_Ceil(face->size->metrics.ascender - slot->metrics.horiBearingY));
        const int32_t bw = static_cast<int32_t>(slot->bitmap.width), bh = top + static_cast<int32_t>(slot->bitmap.rows);
        if (bw > c.cellWidth || bh > c.cellHeight) {
            const int32_t w = std::max(c.cellWidth, bw), h = std::max(c.cellHeight, bh);
            // A glyph too large for the texture gets no cell and draws
            // nothing; the cells of the others stay as they are.
            if (!GlyphCache_Fits(c, bw, bh)) return GlyphCache_Refuse(font, index, bw, bh);
            c.cellWidth = w;
            c.cellHeight = h;
            GlyphCache_Rebuild(font);
        }
    }
    // A glyph that failed before any cell exists has nowhere to go: it stays
    // uncached and draws nothing.
    GlyphCacheCell* cell = c.leastRecent;
    if (cell == nullptr) return nullptr;
    // Move the cell to the most recent end.
    if (cell != c.mostRecent) {
        c.leastRecent = cell->prev;
        c.leastRecent->next = nullptr;
        cell->prev = nullptr;
        cell->next = c.mostRecent;
        c.mostRecent->prev = cell;
        c.mostRecent = cell;
    }
    if (cell->glyph != nullptr) {
        // Quads of this frame may still sample the cell.
        if (cell->lastUsed == frame) GR_Batch_Flush();
        cell->glyph->x = cell->glyph->y = -1;
    }
    cell->glyph = glyph;
    glyph->x = static_cast<int16_t>(cell->x);
    glyph->y = static_cast<int16_t>(cell->y);
    GRTexture* t = GR_Texture_GetNative(c.textureId);
    if (t == nullptr || t->pixels == nullptr) return cell;
    GlyphCache_ClearCell(t, c, cell);
    if (!error) {
        const FT_Bitmap& b = slot->bitmap;
        glyph->w = static_cast<int16_t>(b.width);
        glyph->shift = FreeType_Metric16(slot->metrics.horiAdvance);
        glyph->offset = FreeType_Metric16(slot->metrics.horiBearingX);
        glyph->h = static_cast<int16_t>(top + static_cast<int32_t>(b.rows));
        const int32_t rows = std::min(static_cast<int32_t>(b.rows), c.cellHeight - top);
        const int32_t width = std::min(static_cast<int32_t>(b.width), c.cellWidth);
        std::vector<uint8_t> alpha(b.width);
        for (int32_t r = 0; r < rows; ++r) {
            const int32_t ty = cell->y + top + r;
            if (ty < 0 || ty >= t->height || !GlyphCache_RowAlpha(b, r, alpha.data())) continue;
            uint32_t* row = reinterpret_cast<uint32_t*>(t->pixels) + static_cast<size_t>(ty) * static_cast<size_t>(t->width);
            for (int32_t x = 0; x < width && cell->x + x < t->width; ++x)
                row[cell->x + x] = 0x00FFFFFFu | static_cast<uint32_t>(alpha[static_cast<size_t>(x)]) << 24;
        }
    }
    GR_Texture_UploadRegion(t, cell->x - c.padX, cell->y - c.padY, c.cellWidth + 2 * c.padX, c.cellHeight + 2 * c.padY);
    return cell;
}

void GlyphCache_FreeCells(GlyphCache& c)
{
    for (GlyphCacheCell* cell = c.mostRecent; cell != nullptr;) {
        GlyphCacheCell* next = cell->next;
        if (cell->glyph != nullptr) cell->glyph->x = cell->glyph->y = -1;
        delete cell;
        cell = next;
    }
    c.mostRecent = c.leastRecent = nullptr;
    c.cellCount = 0;
}

bool FreeType_Report(FT_Error error, const char* what, const char* name)
{
    ErrorConsole_Output("FreeType :: error = %08x(%d) :: %s%s\n", static_cast<uint32_t>(error), error, what, name);
    return false;
}

bool FreeType_Rasterise(CFontTX* font)
{
    FontFreeType& ft = *font->m_freeType;
    FT_Face face = nullptr;
    if (s_ftLibrary == nullptr) Font_InitAll();
    FT_Error error = FT_New_Memory_Face(s_ftLibrary, ft.fileBytes.data(), static_cast<FT_Long>(ft.fileBytes.size()), 0, &face);
    if (error) return FreeType_Report(error, "Unable to open font file ", font->m_name);
    ft.face = face;
    // The size comes from game code: a NaN or a huge value must not reach a
    // plain cast (FreeType refuses sizes too large for it).
    const double height = static_cast<double>(font->m_size) * 64.0;
    const FT_F26Dot6 charHeight =
        height == height ? static_cast<FT_F26Dot6>(std::clamp(height, -2147483648.0, 2147483647.0)) : 0;
    error = FT_Set_Char_Size(face, 0, charHeight, 96, 96);
    if (error) return FreeType_Report(error, "Unable to set font pixel size", "");
    error = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (error) return FreeType_Report(error, "Unable to select unicode font character map", "");

    std::vector<std::pair<FT_ULong, FT_UInt>> chars;  // below 0x10000, in charmap order
    FT_UInt index = 0;
    for (FT_ULong ch = FT_Get_First_Char(face, &index); index != 0; ch = FT_Get_Next_Char(face, ch, &index))
        if (ch < 0x10000) chars.emplace_back(ch, index);

    std::vector<FontGlyph> glyphs;
    std::vector<std::vector<FontKerningPair>> pairs;
    glyphs.reserve(chars.size() + 1);
    // The space first: never rasterised, only its advance counts.
    FT_Load_Glyph(face, FT_Get_Char_Index(face, 32), FT_LOAD_DEFAULT);
    glyphs.push_back(FontGlyph{32, 0, 0, 0, 0, FreeType_Metric16(face->glyph->advance.x), 0, 0});
    pairs.emplace_back();
    const bool kerning = FT_HAS_KERNING(face);
    for (const auto& [ch, glyphIndex] : chars) {
        FT_Load_Glyph(face, glyphIndex, FT_LOAD_DEFAULT);
        const FT_Glyph_Metrics& m = face->glyph->metrics;
        std::vector<FontKerningPair> kerns;
        if (kerning && static_cast<int64_t>(ch) >= font->m_first && static_cast<int64_t>(ch) <= font->m_last) {
            for (const auto& [d, dIndex] : chars) {
                if (static_cast<int64_t>(d) < font->m_first || static_cast<int64_t>(d) > font->m_last) continue;
                FT_Vector v{};
                if (FT_Get_Kerning(face, dIndex, glyphIndex, FT_KERNING_DEFAULT, &v) == 0 && v.x != 0)
                    kerns.push_back({static_cast<int16_t>(d), FreeType_Metric16(v.x)});
            }
        }
        FontGlyph g{};
        g.character = static_cast<uint16_t>(ch);
        g.x = g.y = -1;
        g.w = FreeType_Metric16(m.width);
        g.h = FreeType_Metric16(face->size->metrics.ascender + m.height - m.horiBearingY);
        g.shift = FreeType_Metric16(m.horiAdvance);
        g.offset = FreeType_Metric16(m.horiBearingX);
        g.kerningCount = static_cast<int16_t>(kerns.size());
        glyphs.push_back(g);
        pairs.push_back(std::move(kerns));
    }
    // Sort by character, the pairs following their glyphs.
    std::vector<size_t> order(glyphs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&glyphs](size_t a, size_t b) { return glyphs[a].character < glyphs[b].character; });
    font->m_glyphs.clear();
    font->m_kerningFirst.clear();
    font->m_kerningPairs.clear();
    for (size_t i : order) {
        font->m_glyphs.push_back(glyphs[i]);
        font->m_kerningFirst.push_back(static_cast<uint32_t>(font->m_kerningPairs.size()));
        font->m_kerningPairs.insert(font->m_kerningPairs.end(), pairs[i].begin(), pairs[i].end());
    }
    font->m_lineHeight = FreeType_Ceil(face->size->metrics.height);

    // The cache texture: halved while it would hold more than four times the
    // glyphs. The page size comes from game code: it starts no larger than the
    // largest texture side, or a large font would ask for gigabytes.
    int64_t side = std::clamp<int64_t>(g_FontTexturePageSize, 1, std::max(g_Render.textures.sizeLimit, 1));
    const int64_t w0 = FreeType_Ceil(face->size->metrics.max_advance) + 4, h0 = FreeType_Ceil(face->size->metrics.height) + 4;
    const int64_t n = static_cast<int64_t>(chars.size()) + 1;
    while (side > 1 && w0 > 0 && h0 > 0 && side * side / (w0 * h0) > 4 * n) side /= 2;
    GlyphCache& c = ft.cache;
    c.spread = font->m_sdfSpread;
    c.padX = c.padY = 2;
    c.cellWidth = c.cellHeight = -1;
    const int32_t p = static_cast<int32_t>(side);
    std::vector<uint32_t> pixels(static_cast<size_t>(p) * static_cast<size_t>(p), 0x00FFFFFFu);
    c.textureId = GR_Texture_Create(p, p, pixels.data(), pixels.size() * 4, 6);
    GRTexture* t = GR_Texture_GetNative(c.textureId);
    if (t == nullptr || t->pixels == nullptr) {
        Error_Report("Couldn't initialise glyph cache due to missing texture");
        return false;
    }
    c.textureWidth = t->width;
    c.textureHeight = t->height;
    font->m_cells.assign(font->m_glyphs.size(), nullptr);
    font->m_ownTexture = c.textureId;
    font->m_edgePad = 0;
    return true;
}

}  // namespace

FontFreeType::~FontFreeType()
{
    GlyphCache_FreeCells(cache);
    if (face != nullptr) FT_Done_Face(static_cast<FT_Face>(face));
}

void Font_InitAll()
{
    if (s_ftLibrary != nullptr) return;
    if (const FT_Error error = FT_Init_FreeType(&s_ftLibrary)) {
        ErrorConsole_Output("Error while initialising FreeType %d\n", error);
        s_ftLibrary = nullptr;
        return;
    }
    FT_Int spread = 0;
    if (const FT_Error error = FT_Property_Get(s_ftLibrary, "bsdf", "spread", &spread))
        ErrorConsole_Output("Couldn't get SDF spread value from FreeType %d\n", error);
    else
        g_FontDefaultSDFSpread = spread;
}

void Font_SetFreeTypeSpread(const CFontTX* font)
{
    if (s_ftLibrary == nullptr || !font->IsFreeType() || font->m_sdfSpread == s_ftSpread) return;
    const FT_Int spread = font->m_sdfSpread;
    // The bitmap ("bsdf") and the outline ("sdf") renderers keep a spread each.
    if (FT_Property_Set(s_ftLibrary, "bsdf", "spread", &spread) != 0 ||
        FT_Property_Set(s_ftLibrary, "sdf", "spread", &spread) != 0) {
        ErrorConsole_Output("Could not set spread value of %d for SDF rendering of font %s\n", spread,
                            font->m_name != nullptr && *font->m_name != 0 ? font->m_name : "unknown");
        return;
    }
    s_ftSpread = spread;
}

void Font_EndAll()
{
    Font_ReleaseSDFShaders();
    // Closing the library destroys every face opened with it: the fonts that
    // hold faces go first, or their own release would find them gone.
    Font_FreeAll();
    if (s_ftLibrary != nullptr) FT_Done_FreeType(s_ftLibrary);
    s_ftLibrary = nullptr;
    s_ftSpread = -1;
}

int32_t Font_FrameNumber() { return static_cast<int32_t>(GR_Batch_GetInfo().frame); }

bool FontFile_SystemExists(const char* name) { return !FontFile_FindSystem(name).empty(); }

bool FontFile_ReadSystem(const char* name, std::vector<uint8_t>* bytes)
{
    const std::string path = FontFile_FindSystem(name);
    return !path.empty() && FreeType_ReadWith(LoadSave_ReadFile, path.c_str(), bytes);
}

bool CFontTX::ConstructFromFile(const char* fileName, float size, bool bold, bool italic, int32_t first, int32_t last)
{
    Clear();
    m_ownedName = fileName != nullptr ? fileName : "";
    m_name = m_ownedName.c_str();
    m_size = size;
    m_bold = bold;
    m_italic = italic;
    m_first = std::max(first, 0);
    m_last = std::min(last, 255);
    m_charset = 0;
    m_antialias = g_FontAddAntialias ? 3 : 0;
    m_freeType = std::make_unique<FontFreeType>();
    std::vector<uint8_t>& bytes = m_freeType->fileBytes;
    const char* name = m_name;
    const bool found = (LoadSave_SaveFileExists(name) && FreeType_ReadWith(LoadSave_ReadSaveFile, name, &bytes)) ||
                       (LoadSave_BundleFileExists(name) && FreeType_ReadWith(LoadSave_ReadBundleFile, name, &bytes)) ||
                       FontFile_ReadSystem(name, &bytes);
    if (!found) ErrorConsole_Output("FreeType :: unable to find font file %s\n", name);
    m_valid = found && FreeType_Rasterise(this);
    return m_valid;
}

void GlyphCache_Rebuild(CFontTX* font)
{
    GlyphCache& c = font->m_freeType->cache;
    // Quads already written from the old cells are drawn first.
    GR_Batch_Flush();
    GlyphCache_FreeCells(c);
    std::fill(font->m_cells.begin(), font->m_cells.end(), nullptr);
    c.tooLarge.clear();  // the bitmaps may be of another size now
    ++c.rebuilds;
    if (c.cellWidth <= 0 || c.cellHeight <= 0) return;
    const int32_t stepX = c.cellWidth + 2 * c.padX, stepY = c.cellHeight + 2 * c.padY;
    const int32_t columns = c.textureWidth / stepX, rows = c.textureHeight / stepY;
    // A glyph larger than the texture gets no cell: it draws nothing rather
    // than writing outside the texture.
    if (columns < 1 || rows < 1) return;
    c.cellCount = columns * rows;
    int32_t x = c.padX, y = c.padY;
    for (int32_t i = 0; i < c.cellCount; ++i) {
        auto* cell = new GlyphCacheCell();
        cell->x = x;
        cell->y = y;
        cell->prev = c.leastRecent;
        if (c.leastRecent != nullptr) c.leastRecent->next = cell;
        else c.mostRecent = cell;
        c.leastRecent = cell;
        x += stepX;
        // A row ends where the next cell would not fit with its padding: a
        // cell at the very edge has its border texels outside the texture,
        // where clamped sampling repeats the glyph's own last column.
        if (x + c.cellWidth + c.padX > c.textureWidth) {
            x = c.padX;
            y += stepY;
        }
    }
}

const FontGlyph* GlyphCache_Touch(const CFontTX* font, int32_t index)
{
    auto* self = const_cast<CFontTX*>(font);
    FontGlyph* g = &self->m_glyphs[static_cast<size_t>(index)];
    const int32_t frame = Font_FrameNumber();
    if (static_cast<size_t>(index) >= self->m_cells.size()) return g;
    const std::vector<bool>& tooLarge = self->m_freeType->cache.tooLarge;
    const bool refused = static_cast<size_t>(index) < tooLarge.size() && tooLarge[static_cast<size_t>(index)];
    if (g->w > 0 && g->h > 0 && g->x == -1 && g->y == -1 && !refused)
        self->m_cells[static_cast<size_t>(index)] = GlyphCache_AddGlyph(self, static_cast<size_t>(index), frame);
    if (GlyphCacheCell* cell = self->m_cells[static_cast<size_t>(index)]; cell != nullptr && cell->glyph == g)
        cell->lastUsed = frame;
    return g;
}

void CFontTX::EnableSDF(bool on)
{
    if (!m_freeType) return;
    m_sdfEnabled = on;
    if (m_freeType->cache.sdf != on) {
        m_freeType->cache.sdf = on;
        GlyphCache_Rebuild(this);
    }
}

void CFontTX::SetSDFSpread(int32_t spread)
{
    if (!m_freeType) return;
    m_sdfSpread = spread;
    GlyphCache& c = m_freeType->cache;
    if (c.spread != spread) {
        c.spread = spread;
        if (c.sdf) GlyphCache_Rebuild(this);
    }
}
