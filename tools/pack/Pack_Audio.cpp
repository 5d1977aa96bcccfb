#include "Pack_Audio.h"

void Pack_WriteSOND(PackForm& form) { form.WriteEmptyChunk("SOND"); }
void Pack_WriteAGRP(PackForm& form) { form.WriteEmptyChunk("AGRP"); }
void Pack_WriteAUDO(PackForm& form) { form.WriteEmptyChunk("AUDO"); }
