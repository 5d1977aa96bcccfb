#include "Pack_Animation.h"

void Pack_WriteTMLN(PackForm& form) { form.WriteEmptyChunk("TMLN"); }
void Pack_WriteSEQN(PackForm& form) { form.WriteEmptyChunk("SEQN"); }
void Pack_WriteACRV(PackForm& form) { form.WriteEmptyChunk("ACRV"); }
