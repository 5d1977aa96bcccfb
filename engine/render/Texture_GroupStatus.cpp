// The status of the texture groups, which a queued group request of the load
// manager makes "loading", and the debug overlay's table of them.
#include "render/Texture_GroupStatus.h"

#include <algorithm>
#include <cstring>

#include "render/Render_State.h"
#include "render/Texture_Groups.h"
#include "render/Texture_LoadManager.h"

// Turns a group's stored loaded and fetched flags, plus the load manager's request list, into a
// number or a word, and draws a table of the words. The flags are tested first, so a loaded group
// still being fetched reports loaded, not loading.
int32_t TextureGroup_GetStatus(int32_t group)
{
    const TextureGroup* g = TextureGroup_Get(group);
    if (g == nullptr) return -1;
    if (g->fetched) return 3;
    if (g->loaded) return 2;
    // Kind 0 matches load-only and fetching requests alike; cancelled ones do not count, and -1
    // means none was found.
    return g_TextureLoadManager.FindGroupRequest(group, 0) >= 0 ? 1 : 0;
}

// Repeats the order of tests in TextureGroup_GetStatus, so the two must change together.
const char* TextureGroup_DebugStatus(int32_t group)
{
    const TextureGroup* g = TextureGroup_Get(group);
    if (g == nullptr) return "Unknown";
    if (g->fetched) return "Fetched";
    if (g->loaded) return "Loaded";
    return g_TextureLoadManager.FindGroupRequest(group, 0) >= 0 ? "Loading" : "Unloaded";
}

void TextureGroup_DrawDebugInfo(const TextureGroupDebugText& out)
{
    if (out.draw == nullptr) return;
    constexpr uint32_t kOutline = 0xFF000000u, kFill = 0xFFFFFFFFu;
    const float line = out.lineHeight;
    float widest = 0;
    for (const TextureGroup& g : g_Render.textures.groups)
        if (out.width) widest = std::max(widest, out.width(g.name, out.user));
    // A widest name of 250 puts the column at 280; 100, or no width callback, gives 210.
    const float column = 10 + std::max(200.0f, widest + 20);
    out.draw(10, 100, "Texture Group Info", kOutline, kFill, out.user);
    out.draw(10, 100 + 2 * line, "Name:", kOutline, kFill, out.user);
    out.draw(column, 100 + 2 * line, "Status:", kOutline, kFill, out.user);
    float y = 100 + 3 * line;
    for (size_t i = 0; i < g_Render.textures.groups.size(); ++i) {
        const TextureGroup& g = g_Render.textures.groups[i];
        // Skipped before y advances, so no gap shows, while i stays the true group index.
        if (strncmp(g.name, "__ZB__", 6) == 0) continue;
        out.draw(10, y, g.name, kOutline, kFill, out.user);
        out.draw(column, y, TextureGroup_DebugStatus(int32_t(i)), kOutline, kFill, out.user);
        y += line;
    }
}
