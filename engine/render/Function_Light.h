// The light built-ins: draw_light_define_*, draw_light_enable, draw_set_lighting
// and their getters, over the two light tables (Graphics_Lights.h).
#pragma once

void Light_RegisterBuiltins();
