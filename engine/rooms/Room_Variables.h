// The running room's built-in variables (size, caption, persistence,
// background colour and slots, views enabled).
#pragma once

// Attaches their accessors to the built-in variable names.
void Room_RegisterVariables();
