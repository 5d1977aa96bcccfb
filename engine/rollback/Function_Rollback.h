// The rollback built-in functions and read-only variables.
#pragma once

#include <string>

void Rollback_RegisterBuiltins();
void Rollback_RegisterVariables();
// The text after the first "=" of the first command-line parameter (after
// the program) that begins with the key and holds "="; empty when none.
std::string Rollback_CommandLineValue(const char* key);
// A host name only: no "/", "@", "\", blanks or control characters.
bool Rollback_ValidHost(const char* host);
