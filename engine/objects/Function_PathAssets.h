// The path asset built-ins (path_get_*, path_set_*, path_add_point, ...).
#pragma once

void PathAssets_RegisterBuiltins();
