// The layer built-ins: layers as a whole, the target room, the forced draw
// depth, and the instances that layers hold.
#pragma once

// Attaches the bodies to their names and installs the rooms module's hooks.
void Layer_RegisterBuiltins();
