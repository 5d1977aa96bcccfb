// Order of the process-wide initialisers that run before the program's entry.
//
// The C library's streams are ready before any initialiser. Then the engine's
// objects are built in three levels (lower runs first), and last, at the
// default level, the compiled game's own constants, which may use any engine
// object. Within a level the order is unspecified, so an engine object that
// copies from another one sits one level later. Destructors run in reverse
// order and only release what their own object holds.
//
// Tables that need no code (the random generator's start state) are built at
// compile time instead and exist before every initialiser.
//
// Use: ENGINE_STATIC(ENGINE_INIT_CONTAINERS) List<CInstance*> g_Pending;
#pragma once

#define ENGINE_INIT_PLATFORM 1000    // memory manager, pools, locks
#define ENGINE_INIT_CONTAINERS 2000  // the engine's process-wide containers and tables
#define ENGINE_INIT_DEPENDENT 3000   // objects initialised from other engine objects

#define ENGINE_STATIC(level) __attribute__((init_priority(level)))
