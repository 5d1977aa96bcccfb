// The time-source built-ins (time_source_*, call_later, call_cancel and the
// beat conversions).
#pragma once

// Enters the 21 built-ins.
void TimeSource_RegisterBuiltins();
