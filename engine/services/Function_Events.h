// The "Misc.." area's event and alarm rows (event_inherited, event_perform,
// event_perform_async, event_perform_object, event_user, alarm_set, alarm_get).
#pragma once

void Events_RegisterBuiltins();
