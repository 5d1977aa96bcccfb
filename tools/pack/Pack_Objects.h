// Writers of the object-type, path and script chunks "OBJT", "PATH", "SCPT".
// Written empty (a zero-length chunk, which the loader skips) until their
// records are packed.
#pragma once

#include "PackForm.h"

void Pack_WritePATH(PackForm& form);
void Pack_WriteSCPT(PackForm& form);
