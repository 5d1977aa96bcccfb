#include "runner/Function_Asset.h"
