// The instance physics rows of the built-in variable table.
#pragma once

// Attaches the rows' accessors to the built-in variable names.
void Physics_RegisterVariables();
