// The platform rows of the "Zabro.." area: opening addresses, cloud and
// analytics requests, and the other platforms' rows that answer a fixed number.
#pragma once

void Platform_RegisterBuiltins();
