// The sprite, texture and tile-set information built-ins.
#pragma once

// Attaches the rows (start-up).
void TextureInfo_RegisterBuiltins();
