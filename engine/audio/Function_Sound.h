// The audio built-ins ("Sound.." area). The area keeps one ordered list of the
// 116 names (the order is the function index compiled code relies on); each
// audio module hands its rows to the registrar, which enters them in that
// order. A name no module provides yet is left out.
#pragma once

#include <cstdint>
#include <vector>

#include "core/FunctionTypes.h"

struct SoundBuiltinRow {
    const char* name;
    TBuiltinFunction function;
    int32_t argc;
};

extern const char* const g_SoundBuiltinOrder[];
extern const int32_t g_SoundBuiltinOrderCount;

// Playback, sounds and voices, listeners, master gain and the system.
void SoundPlayback_GetBuiltins(std::vector<SoundBuiltinRow>& rows);

void InitSoundFunctions();
