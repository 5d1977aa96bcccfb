// The audio built-ins for sync groups and recording (a device number is
// checked against the capture-device list, refreshed on each call).
#pragma once

void SoundSync_RegisterBuiltins();
