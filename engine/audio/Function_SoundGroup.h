// The audio group built-ins.
#pragma once

void SoundGroup_RegisterBuiltins();
