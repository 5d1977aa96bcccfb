// Text forms of the structures: the write and read built-ins of every kind.
#pragma once

// Attaches the write and read rows to their names.
void DsText_RegisterBuiltins();
