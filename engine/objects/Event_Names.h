// The texts that name an event, a key or a mouse button in error reports.
#pragma once

#include <cstdint>

// "Create Event", "Alarm Event for alarm 3", ... (formatted results share one buffer).
const char* Event_GetDescription(int32_t type, int32_t sub);
// The same text kept per (type, sub-kind), so that dispatch can name the
// running event without formatting each time.
const char* Event_GetCachedDescription(int32_t type, int32_t sub);
const char* Event_GetKeyName(int32_t code);
const char* Event_GetMouseName(int32_t sub);
const char* Event_GetOtherName(int32_t sub);
const char* Event_GetAsyncName(int32_t sub);
// The name of an object type for the step-event text (unset, the name is left out).
// Same-folder: breaks the include cycle Event_Names -> Object_Class -> the instances kernel -> Event_Names; filled
// by Object_Class.
extern const char* (*g_pEventObjectName)(int32_t object);
// Forgets the cached texts (object names may have changed).
void Event_ClearDescriptionCache();
