// The texture, texture-group, tile-set and texture information built-ins, and
// the per-frame pass of the texture load manager.
#pragma once

// Attaches the rows of both files and fills the frame hook (start-up).
void TextureGroup_RegisterBuiltins();
// The sprite, texture and tile-set information rows (Function_TextureInfo.cpp).
void TextureInfo_RegisterBuiltins();
