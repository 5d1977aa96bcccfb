// Writer of the sprite chunk "SPRT".
// Written empty (a zero-length chunk, which the loader skips) until their
// records are packed.
#pragma once

#include "PackForm.h"

void Pack_WriteSPRT(PackForm& form);
