// window_views_mouse_get_x / _y: the mouse in room coordinates through the views.
#pragma once

void WindowViews_RegisterBuiltins();
