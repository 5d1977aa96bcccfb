// The gesture_* built-ins.
#pragma once

// Attaches their bodies and plugs the gesture step into the input step.
void Gesture_RegisterBuiltins();
