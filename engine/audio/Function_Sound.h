// The audio built-ins for playback, sounds and voices, listeners, master gain
// and the system ("Sound.." area; the names and their order live with the
// other areas' lists).
#pragma once

// Attaches the bodies and fills the game step's audio slot.
void Sound_RegisterBuiltins();
