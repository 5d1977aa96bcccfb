// The gesture_* built-ins.
#pragma once

// Attaches their bodies.
void Gesture_RegisterBuiltins();
