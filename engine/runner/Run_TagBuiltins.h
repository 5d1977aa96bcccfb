#include "runner/Function_AssetTags.h"
