// Writers of the background and font chunks "BGND", "FONT".
// Written empty (a zero-length chunk, which the loader skips) until their
// records are packed.
#pragma once

#include "PackForm.h"

void Pack_WriteBGND(PackForm& form);
void Pack_WriteFONT(PackForm& form);
