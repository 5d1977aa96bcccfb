// Writers of the shader and filter/effect chunks "SHDR", "FEDS".
// Written empty (a zero-length chunk, which the loader skips) until their
// records are packed.
#pragma once

#include "PackForm.h"

void Pack_WriteSHDR(PackForm& form);
void Pack_WriteFEDS(PackForm& form);
