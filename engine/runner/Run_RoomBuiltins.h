#include "runner/Function_Room.h"
