#include "objects/Game_Builtins.h"

void MotionPlanning_GetBuiltins(std::vector<GameBuiltinRow>&) {}
