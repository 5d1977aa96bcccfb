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
// Sets the state a session holds (its players and their objects, information
// and preferences, its frame, start and a reset it asked for) back to that of
// no session; the configuration stays. The game-state reset, and a new game
// replacing the one before.
void Rollback_ClearSessionState();
