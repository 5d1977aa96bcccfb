// The camera and view built-ins (camera_*, view_get_*, view_set_*), entered
// at pre-initialisation before the areas of the main registration order.
#pragma once

void Camera_RegisterBuiltins();
