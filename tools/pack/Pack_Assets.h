// Writers of the room, background and font chunks "ROOM", "BGND", "FONT".
// Written empty (a zero-length chunk, which the loader skips) until their
// records are packed.
#pragma once

#include "PackForm.h"

void Pack_WriteROOM(PackForm& form);
void Pack_WriteBGND(PackForm& form);
void Pack_WriteFONT(PackForm& form);
