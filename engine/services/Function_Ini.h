// The INI built-ins: one INI file open at a time, read and changed in memory
// and written into the save area when closed, replaced or flushed.
#pragma once

// Attaches the ini_* bodies.
void Ini_RegisterBuiltins();
// Closes the current INI, writing it when it has a name and changed.
void Ini_CloseCurrent();
