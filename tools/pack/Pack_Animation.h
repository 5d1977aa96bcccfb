// Writers of the timeline, sequence and animation-curve chunks "TMLN", "SEQN", "ACRV".
// Written empty (a zero-length chunk, which the loader skips) until their
// records are packed.
#pragma once

#include "PackForm.h"

void Pack_WriteTMLN(PackForm& form);
void Pack_WriteSEQN(PackForm& form);
void Pack_WriteACRV(PackForm& form);
