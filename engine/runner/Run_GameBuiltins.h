#include "runner/Function_Game.h"
