// Texture groups: the "TGIN" reader, linking the groups to the texture table,
// the group status and the names of the page files kept outside the data file.
#include "render/Texture_Groups.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/TextureDebug.h"
#include "data/Form.h"
#include "data/Wad.h"
#include "platform/Console.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"


namespace {

constexpr uint32_t kTGINRecordSize = 32;

// A u32 count then that many u32 entries at an absolute offset (0: empty list).
bool TGIN_ReadList(const WadChunk& chunk, uint32_t at, std::vector<int32_t>& out, uint32_t group, const char* what)
{
    out.clear();
    if (at == 0) return true;
    const WadSpan file = Wad_FileSpan();
    uint32_t count = 0;
    if (!file.Read(at, count) || !file.Has(uint64_t(at) + 4, uint64_t(count) * 4))
        return Wad_ChunkError(chunk, "group %u: %s list at offset %u is outside the file", group, what, at);
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i) file.Read(uint64_t(at) + 4 + 4 * uint64_t(i), out[i]);
    return true;
}

// Names from the data file join the path of a page file: nothing may climb
// out of the game's folder or start at the root.
bool TextureGroup_SafePart(const char* part)
{
    if (part == nullptr || part[0] == '\0') return true;
    if (part[0] == '/' || part[0] == '\\') return false;
    for (const char* p = part; *p;) {
        const char* end = p;
        while (*end && *end != '/' && *end != '\\') ++end;
        if (end - p == 2 && p[0] == '.' && p[1] == '.') return false;
        p = *end ? end + 1 : end;
    }
    return true;
}

const char* TextureGroup_NameOf(int32_t textureId)
{
    const TextureGroup* g = TextureGroup_FindForTexture(textureId);
    return g ? g->name : nullptr;
}

// A page's GPU copy came or went (or its entry let go of it): its group's
// loaded and fetched state follow.
void TextureGroup_OnResidencyChanged(const GRTexture* texture)
{
    const int32_t id = texture->textureId;
    if (id < 0 || id >= g_Render.textures.count) return;
    if (const CTexture* entry = g_Render.textures.table[id]) TextureGroup_UpdateStatus(entry->group);
}

}  // namespace

bool TextureGroup_LoadChunk(const WadChunk& chunk)
{
    TextureGroup_Clear();
    const WadSpan body = Wad_BodySpan(chunk);
    if (chunk.length == 0) return true;
    uint32_t version = 0;
    if (!body.Read(0, version)) return Wad_ChunkError(chunk, "the chunk is too short for its version");
    if (version > 1) return Wad_ChunkError(chunk, "version %u is not supported", version);
    uint32_t count = 0;
    if (!Wad_ReadCount(chunk, body, 4, 4, count, "texture groups")) return false;
    const WadSpan file = Wad_FileSpan();
    std::vector<TextureGroup> groups(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        body.Read(8 + 4 * uint64_t(i), at);
        uint32_t f[8] = {};
        if (at == 0 || !file.Has(at, kTGINRecordSize))
            return Wad_ChunkError(chunk, "group %u: record at offset %u is outside the file", i, at);
        for (uint32_t k = 0; k < 8; ++k) file.Read(uint64_t(at) + 4 * k, f[k]);
        TextureGroup& g = groups[i];
        const char* name = nullptr;
        if (!Wad_String(f[0], name) || !Wad_String(f[1], g.directory) || !Wad_String(f[2], g.extension))
            return Wad_ChunkError(chunk, "group %u: a name lies outside the file", i);
        g.name = name ? name : "";
        g.loadType = int32_t(f[3]);
        if (!TGIN_ReadList(chunk, f[4], g.textures, i, "texture") || !TGIN_ReadList(chunk, f[5], g.sprites, i, "sprite") ||
            !TGIN_ReadList(chunk, f[6], g.fonts, i, "font") || !TGIN_ReadList(chunk, f[7], g.tilesets, i, "tile set"))
            return false;
        g.loaded = g.loadType == 0;
    }
    g_Render.textures.groups = std::move(groups);
    // The texture pages may have been read before the groups.
    if (!g_Render.textures.pageMap.empty()) {
        TextureGroup_LinkTextures();
        TextureGroup_MarkInternal();
    }
    return true;
}

void TextureGroup_RegisterChunkLoader()
{
    Form_RegisterChunkLoader("TGIN", TextureGroup_LoadChunk);
    g_pTextureGroupNameOf = TextureGroup_NameOf;
    g_pGR_TextureResidencyChanged = TextureGroup_OnResidencyChanged;
}

void TextureGroup_Clear() { g_Render.textures.groups.clear(); }

void TextureGroup_LinkTextures()
{
    const size_t pages = g_Render.textures.pageMap.size();
    for (TextureGroup& g : g_Render.textures.groups) {
        for (int32_t& t : g.textures) {
            if (t >= 0 && size_t(t) < pages) {
                t = g_Render.textures.pageMap[size_t(t)];
                continue;
            }
            // A page the file does not have names no texture: kept as its number it
            // would name whatever texture is made later with that id, and flushing
            // or unloading the group would free that one.
            ErrorConsole_Output("Texture group %s lists texture page %d, which the game data does not have\n", g.name, t);
            t = kTextureGroupNoPage;
        }
    }
}

void TextureGroup_MarkInternal()
{
    for (size_t i = 0; i < g_Render.textures.groups.size(); ++i) {
        const TextureGroup& g = g_Render.textures.groups[i];
        const bool internal = strncmp(g.name, "__ZB__", 6) == 0;
        for (int32_t id : g.textures) {
            if (id < 0 || id >= g_Render.textures.count) continue;
            g_Render.textures.table[id]->group = int32_t(i);
            g_Render.textures.table[id]->internalGroup = internal;
        }
    }
}

TextureGroup* TextureGroup_FindByName(const char* name, int32_t* index)
{
    if (name == nullptr) return nullptr;
    for (size_t i = 0; i < g_Render.textures.groups.size(); ++i) {
        if (strcmp(g_Render.textures.groups[i].name, name) == 0) {
            if (index) *index = int32_t(i);
            return &g_Render.textures.groups[i];
        }
    }
    return nullptr;
}

TextureGroup* TextureGroup_Get(int32_t index)
{
    std::vector<TextureGroup>& groups = g_Render.textures.groups;
    return index >= 0 && size_t(index) < groups.size() ? &groups[size_t(index)] : nullptr;
}

TextureGroup* TextureGroup_FindForTexture(int32_t textureId, int32_t* index)
{
    if (index) *index = -1;
    for (size_t i = 0; i < g_Render.textures.groups.size(); ++i) {
        for (int32_t id : g_Render.textures.groups[i].textures) {
            if (id == textureId) {
                if (index) *index = int32_t(i);
                return &g_Render.textures.groups[i];
            }
        }
    }
    return nullptr;
}

void TextureGroup_UpdateStatus(int32_t group)
{
    TextureGroup* g = TextureGroup_Get(group);
    if (g == nullptr) return;
    bool loaded = true, fetched = true, error = false;
    for (int32_t id : g->textures) {
        const CTexture* t = (id >= 0 && id < g_Render.textures.count) ? g_Render.textures.table[id] : nullptr;
        // A page whose image turned out not to decode has failed, though its entry
        // has not let go of the texture yet.
        const bool undecodable = t && t->texture && !t->borrowed && (t->texture->flags & kGR_TextureUndecodable);
        if (t == nullptr || !t->inUse || t->texture == nullptr || t->borrowed || undecodable) {
            loaded = fetched = false;
            if (t && t->inUse && (t->loadFailed || undecodable)) error = true;
            break;
        }
        if (t->loadFailed) error = true;
        if (!(t->texture->flags & kGR_TextureResident)) fetched = false;
    }
    g->loaded = loaded;
    g->fetched = fetched;
    g->loadError = error;
}

bool TextureGroup_PageFileName(int32_t textureId, char* out, size_t outSize)
{
    const RenderTextures& textures = g_Render.textures;
    const CTexture* t = (textureId >= 0 && textureId < textures.count) ? textures.table[textureId] : nullptr;
    if (t == nullptr || outSize == 0) return false;
    const TextureGroup* g = TextureGroup_Get(t->group);
    int n = 0;
    if (g == nullptr) {
        n = snprintf(out, outSize, "texture_%d.zbtex", t->pageNumber);
    } else {
        if (!TextureGroup_SafePart(g->directory) || !TextureGroup_SafePart(g->name) ||
            !TextureGroup_SafePart(g->extension)) {
            ErrorConsole_Output("Texture group %s: page files must stay inside the game's folder\n", g->name);
            out[0] = '\0';
            return false;
        }
        const char* ext = g->extension ? g->extension : "";
        if (g->directory && g->directory[0])
            n = snprintf(out, outSize, "%s/%s_%d%s", g->directory, g->name, t->indexInGroup, ext);
        else
            n = snprintf(out, outSize, "%s_%d%s", g->name, t->indexInGroup, ext);
        if (n >= 0 && size_t(n) >= outSize) {
            ErrorConsole_Output("Texture group %s: the name of page file %d is too long\n", g->name, t->indexInGroup);
            out[0] = '\0';
            return false;
        }
    }
    return n > 0 && size_t(n) < outSize;
}

namespace {

// The texture table tells the groups when the pages are read.
const bool s_texturePagesReadInstalled = [] {
    g_TextureReadyHooks.pagesRead = [] {
        TextureGroup_LinkTextures();
        TextureGroup_MarkInternal();
    };
    return true;
}();

}  // namespace
