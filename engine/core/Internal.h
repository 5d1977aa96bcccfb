#pragma once
#include "core/Function_Internal.h"
