// Which thread is the engine's main thread: the one that ran Timing_Init (or
// called the setter); until then, the process's initial thread. Kept apart
// from the thread record so that the allocator can ask without it.
#pragma once

void Thread_SetMainThread();
bool Thread_IsMainThread();
