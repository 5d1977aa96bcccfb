// The skeleton_* and draw_skeleton* built-ins and the skeleton blend-mode switch.
#pragma once

void Skeleton_RegisterBuiltins();
