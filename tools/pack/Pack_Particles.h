// Writers of the particle emitter and particle system chunks "PSEM", "PSYS".
// Written empty (a zero-length chunk, which the loader skips) until their
// records are packed.
#pragma once

#include "PackForm.h"

void Pack_WritePSEM(PackForm& form);
void Pack_WritePSYS(PackForm& form);
