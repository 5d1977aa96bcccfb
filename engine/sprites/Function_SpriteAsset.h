// The sprite asset built-ins: getters and setters of sprite assets, sprites
// added from files and surfaces, copies, merges and deletes, saving frames as
// PNG files, nine-slice settings, and the residency of sprites' texture pages.
#pragma once

void SpriteAssets_RegisterBuiltins();
