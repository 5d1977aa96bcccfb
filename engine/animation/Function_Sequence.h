// The sequence and animation-curve asset built-ins (sequence_*, animcurve_*).
#pragma once

void SequenceAssets_RegisterBuiltins();
