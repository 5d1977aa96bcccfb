#pragma once
#include "render/Graphics_RenderState.h"
