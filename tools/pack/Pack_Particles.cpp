#include "Pack_Particles.h"

void Pack_WritePSEM(PackForm& form) { form.WriteEmptyChunk("PSEM"); }
void Pack_WritePSYS(PackForm& form) { form.WriteEmptyChunk("PSYS"); }
