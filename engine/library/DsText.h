#pragma once
#include "library/Function_DsText.h"
