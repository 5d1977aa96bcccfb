// The application-surface built-ins (application_surface_enable,
// application_surface_is_enabled, application_surface_draw_enable,
// application_get_position).
#pragma once

void AppSurface_RegisterBuiltins();
