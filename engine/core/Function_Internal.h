// The internal built-ins that compiled code and the interpreter call for
// language constructs: object and array literals, new, typeof, instanceof,
// delete, self/other/global, null, try/throw, property accessors and
// static-struct inheritance, plus a few test and diagnostic names.
#pragma once

// Attaches their bodies to their names (the "Misc.." area).
void Internal_RegisterBuiltins();
