// The GPU state built-ins (gpu_*) and the two flush built-ins (draw_flush,
// draw_texture_flush).
#pragma once

void GPU_RegisterBuiltins();
