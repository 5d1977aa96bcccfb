// Fills the hook table sequence tracks use to create, step and draw
// particles, lay out and draw text, read a sprite's own sequence and draw
// the instances a sequence drives.
#pragma once

void Run_InstallSequenceHooks();
