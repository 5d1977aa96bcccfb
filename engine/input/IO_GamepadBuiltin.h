#pragma once
#include "input/Function_Gamepad.h"
