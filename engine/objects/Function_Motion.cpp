#include "objects/Game_Builtins.h"

void Motion_GetBuiltins(std::vector<GameBuiltinRow>&) {}
