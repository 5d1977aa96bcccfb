// The pause event: a request made when the parent game deactivates the
// window of a game it started becomes active for exactly one game step, in
// the step's input phase; os_is_paused reads it.
#pragma once

// Asks for a pause event at the next input step.
void PauseEvent_Register();
// The input step: a request becomes active (and is consumed); an active
// event ends after one step.
void PauseEvent_Update();
bool PauseEvent_IsActive();
// Forgets any request and active event (a new game: IO_ResetState; the tests).
void PauseEvent_Reset();
