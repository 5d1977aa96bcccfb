#pragma once
#include "input/Function_Input.h"
