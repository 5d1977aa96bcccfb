// Release mode: txs_release_mode (runner/Function_Game.cpp) swaps the
// checking bodies of ds_grid_set, ds_grid_get and the vertex writers for
// bodies without argument tests.
#pragma once

// checks true puts the checking bodies back (they are the ones registered at start).
void Run_SetReleaseMode(bool checks);
// The flag last stored; true until a script asks for release mode.
bool Run_GetReleaseModeChecks();
// The flags back to true without swapping bodies (a new pass, before its
// built-ins are attached): the checking bodies are then the ones attached.
void Run_ResetReleaseModeChecks();
