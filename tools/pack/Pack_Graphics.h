// Writer of the filter/effect chunk "FEDS".
// Written empty (a zero-length chunk, which the loader skips) until its
// records are packed.
#pragma once

#include "PackForm.h"

void Pack_WriteFEDS(PackForm& form);
