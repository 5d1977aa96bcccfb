#include "Pack_Graphics.h"

void Pack_WriteSHDR(PackForm& form) { form.WriteEmptyChunk("SHDR"); }
void Pack_WriteFEDS(PackForm& form) { form.WriteEmptyChunk("FEDS"); }
