#include "objects/Game_Builtins.h"

void Collision_GetBuiltins(std::vector<GameBuiltinRow>&) {}
