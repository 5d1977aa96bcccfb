// The internal built-ins that compiled code and the interpreter call for
// language constructs: object and array literals, new, typeof, instanceof,
// delete, self/other/global, null, try/throw, property accessors and
// static-struct inheritance, plus a few test and diagnostic names.
#pragma once

// Enters the rows into the built-in function table (start-up).
void Function_RegisterInternal();
