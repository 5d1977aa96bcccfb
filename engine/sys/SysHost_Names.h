// The OS layers' sources print and allocate through the names the rest of the
// engine uses; in sys/ those names reach the host (sys/SysHost.h). Included
// by sys sources only, in place of the platform's consoles and allocator.
#pragma once

#include "sys/SysHost.h"

#define MEM_ALLOC(size) SysHost_Alloc(size)
#define MEM_FREE(block) SysHost_Free(block)
#define ErrorConsole_Output(...) SysHost_Error(__VA_ARGS__)
#define DebugConsole_Output(...) SysHost_Debug(__VA_ARGS__)
