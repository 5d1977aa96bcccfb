// The audio emitter built-ins.
#pragma once

void SoundEmitter_RegisterBuiltins();
