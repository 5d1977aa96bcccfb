// The audio built-ins that change or read one sound or voice after it exists
// (gain, pitch, listener mask, loops and loop points, track position, length,
// group), and the stream and buffer-sound built-ins.
#pragma once

void SoundSettings_RegisterBuiltins();
