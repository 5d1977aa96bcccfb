// The status of the texture groups as the built-ins and the debug overlay see it:
// a group with a queued group request of the load manager is "loading".
#pragma once

#include <cstdint>

struct TextureGroupDebugText;

// A group's status, which a queued group request makes "loading": 3 fetched,
// 2 loaded, 1 loading, 0 unloaded, -1 for a bad index.
int32_t TextureGroup_GetStatus(int32_t group);
// "Fetched", "Loaded", "Loading" (a group request is queued), "Unloaded";
// "Unknown" for a bad index.
const char* TextureGroup_DebugStatus(int32_t group);
// The title, the "Name:"/"Status:" heads and one line per group whose name
// does not begin with "__ZB__" (the engine's own groups); the status column
// starts past the widest name of all groups.
void TextureGroup_DrawDebugInfo(const TextureGroupDebugText& out);
