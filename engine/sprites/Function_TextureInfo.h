// The sprite, texture and tile-set information built-ins.
#pragma once

#include <cstdint>

struct RValue;

// sprite_get_info's "messages" and "frame_info" of a sprite with its own
// sequence (the animation module answers; without it both are undefined).
// Filled by runner/Run_SequenceHooks.cpp (Run_InstallSequenceHooks).
extern void (*g_pSpriteSequenceInfo)(int32_t sprite, RValue* messages, RValue* frameInfo);

// Attaches the rows (start-up).
void TextureInfo_RegisterBuiltins();
