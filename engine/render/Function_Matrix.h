// The matrix built-ins (matrix_*), the script matrix stack (matrix_stack_*)
// and the light built-ins (draw_light_*, draw_set_lighting, draw_get_lighting).
#pragma once

void Matrix_RegisterBuiltins();
