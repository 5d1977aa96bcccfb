// The asset built-ins' shared part: each asset table's lookups registered
// with the asset registry (core/Assets.h), asset_get_index, asset_get_type,
// texture_debug_messages, and the registration of every asset family's rows.
#pragma once

#include <cstdint>

// The level of the texture load and flush lines: 0 none, 1 textures of a
// texture group, 2 also textures of no group.
extern int32_t g_TextureDebugLevel;

void Resource_RegisterBuiltins();
