/*
 * Both loggers pass a fixed verb to one shared helper, which asks an optional callback for the
 * texture's group and prints at most one console line.
 */
#include "core/TextureDebug.h"

#include "platform/Console.h"

int32_t g_TextureDebugLevel = 0;
const char* (*g_pTextureGroupNameOf)(int32_t textureId) = nullptr;

static void Texture_LogLine(const char* what, int32_t textureId, int32_t width, int32_t height)
{
    if (textureId == -1) return;
    const char* group = g_pTextureGroupNameOf ? g_pTextureGroupNameOf(textureId) : nullptr;
    // A grouped texture prints at whatever level is set, even 0, so testing for 0 is left to the
    // caller; an ungrouped one needs level 2 or more.
    if (group != nullptr)
        ReleaseConsole_Output("Texture %s - Group: \"%s\", Texture ID: %d, Width: %d, Height %d\n", what, group,
                              textureId, width, height);
    else if (g_TextureDebugLevel > 1)
        ReleaseConsole_Output("Texture %s - Group: None, Texture ID: %d, Width: %d, Height %d\n", what, textureId,
                              width, height);
}

void Texture_LogFlushed(int32_t textureId, int32_t width, int32_t height)
{
    Texture_LogLine("flushed", textureId, width, height);
}

void Texture_LogUnpacked(int32_t textureId, int32_t width, int32_t height)
{
    Texture_LogLine("unpacked", textureId, width, height);
}
