// The data-structure maps handed to scripts by the asynchronous and data
// events while they are delivered (-1 before the first one).
#pragma once

#include <cstdint>

inline int32_t g_AsyncLoadMap = -1;  // async_load
inline int32_t g_EventDataMap = -1;  // event_data (gestures, skeletons, sequences)
