// The texture load and flush lines: texture_debug_messages sets the level,
// the texture upload code prints a line when it creates or frees a page's
// GPU copy (only while the level is not 0). Texture groups fill the lookup
// of the group that lists a texture; without it every texture is of no group.
#pragma once

#include <cstdint>

// 0 none, 1 textures of a texture group, 2 also textures of no group.
extern int32_t g_TextureDebugLevel;
// The name of the texture group listing the texture id, else null.
// Filled by render/Texture_Groups.cpp (TextureGroup_RegisterChunkLoader).
extern const char* (*g_pTextureGroupNameOf)(int32_t textureId);

// One release-console line about the page; nothing for texture id -1.
void Texture_LogFlushed(int32_t textureId, int32_t width, int32_t height);
void Texture_LogUnpacked(int32_t textureId, int32_t width, int32_t height);
