// The timeline built-ins (timeline_*) and the moment lookups that the
// instances' timeline step calls.
#pragma once

void TimeLine_RegisterBuiltins();
