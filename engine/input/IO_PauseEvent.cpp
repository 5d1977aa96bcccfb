/*
 * Two flags carry a pause request into the next update, which raises the active flag and drops it
 * one update later.
 */
#include "input/IO_PauseEvent.h"

#include "platform/Console.h"

namespace {

bool s_pauseRequested = false;
bool s_pauseActive = false;

}  // namespace

void PauseEvent_Register() { s_pauseRequested = true; }

void PauseEvent_Update()
{
    // Tested first, so a request made while active extends the event; several before one update
    // count once.
    if (s_pauseRequested) {
        ErrorConsole_Output("Pause event has been registered for this frame\n");
        s_pauseActive = true;
        s_pauseRequested = false;
    } else if (s_pauseActive) {
        ErrorConsole_Output("Pause event has been unregistered\n");
        s_pauseActive = false;
    }
}

bool PauseEvent_IsActive() { return s_pauseActive; }

void PauseEvent_Reset() { s_pauseRequested = s_pauseActive = false; }
