#include "rollback/Function_Rollback.h"
