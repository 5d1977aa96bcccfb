// The per-pixel collision tests of sprite masks, installed into the geometry
// code's mask-test hooks when the sprite module registers.
#pragma once

void SpriteCollision_InstallMaskTests();
