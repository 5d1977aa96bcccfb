// The audio bus and effect built-ins (audio_bus_create, audio_effect_create,
// audio_bus_get_emitters, audio_bus_clear_emitters) and audio_bus_main.
#pragma once

// Attaches the four bus rows and the audio_bus_main variable.
void SoundBus_RegisterBuiltins();
