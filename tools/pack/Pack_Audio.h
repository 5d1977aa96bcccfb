// Writers of the sound, audio-group and audio-data chunks "SOND", "AGRP", "AUDO".
// Written empty (a zero-length chunk, which the loader skips) until their
// records are packed.
#pragma once

#include "PackForm.h"

void Pack_WriteSOND(PackForm& form);
void Pack_WriteAGRP(PackForm& form);
void Pack_WriteAUDO(PackForm& form);
