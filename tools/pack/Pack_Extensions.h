// Writer of the native-extension chunk "EXTN".
// Written empty (a zero-length chunk, which the loader skips) until their
// records are packed.
#pragma once

#include "PackForm.h"

void Pack_WriteEXTN(PackForm& form);
