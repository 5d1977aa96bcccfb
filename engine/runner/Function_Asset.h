// The asset built-ins' shared part: each asset table's lookups registered
// with the asset registry (core/Assets.h), asset_get_index, asset_get_type,
// texture_debug_messages, and the registration of every asset family's rows.
#pragma once

void Resource_RegisterBuiltins();
