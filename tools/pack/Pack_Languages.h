// Writers of the language "LANG" and asset-tag "TAGS" chunks.
// Written empty (a zero-length chunk, which the loader skips) until their
// records are packed.
#pragma once

#include "PackForm.h"

void Pack_WriteLANG(PackForm& form);
void Pack_WriteTAGS(PackForm& form);
