// Texture groups ("TGIN"): named sets of texture pages whose images live in
// the data file (load type 0) or in files beside it, with the lists of the
// sprites, fonts and tile sets drawn from them and three status flags.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/Render_State.h"

struct WadChunk;

// The groups themselves are g_Render.textures.groups.

bool TextureGroup_LoadChunk(const WadChunk& chunk);
void TextureGroup_RegisterChunkLoader();
void TextureGroup_Clear();
// After "TXTR": page numbers become texture ids (a number the file has no page for
// becomes kTextureGroupNoPage, reported); each listed texture learns its group.
constexpr int32_t kTextureGroupNoPage = -1;
void TextureGroup_LinkTextures();
void TextureGroup_MarkInternal();

// Exact name; the index goes to *index when asked.
TextureGroup* TextureGroup_FindByName(const char* name, int32_t* index);
TextureGroup* TextureGroup_Get(int32_t index);
// The first group listing the texture id, else null (index -1).
TextureGroup* TextureGroup_FindForTexture(int32_t textureId, int32_t* index = nullptr);
void TextureGroup_UpdateStatus(int32_t group);
// The page file's name relative to the game folder ("%s/%s_%d%s", "%s_%d%s",
// "texture_%d.zbtex"); false when a part would lead outside it.
bool TextureGroup_PageFileName(int32_t textureId, char* out, size_t outSize);

// The debug overlay's texture-group list: how it draws outlined text (colours
// outline, fill) and measures it, and its line height.
struct TextureGroupDebugText {
    void (*draw)(float x, float y, const char* text, uint32_t outline, uint32_t fill, void* user) = nullptr;
    float (*width)(const char* text, void* user) = nullptr;
    float lineHeight = 0;
    void* user = nullptr;
};
