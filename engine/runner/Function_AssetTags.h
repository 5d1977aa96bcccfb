// The asset tag built-ins (asset_add_tags, asset_has_tags, tag_get_assets,
// ...) over the tag manager (runner/Run_AssetTags.h).
#pragma once

void Tags_RegisterBuiltins();
