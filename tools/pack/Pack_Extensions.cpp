#include "Pack_Extensions.h"

void Pack_WriteEXTN(PackForm& form) { form.WriteEmptyChunk("EXTN"); }
