#include "Pack_Graphics.h"

void Pack_WriteFEDS(PackForm& form) { form.WriteEmptyChunk("FEDS"); }
