#include "Pack_Sprites.h"

void Pack_WriteSPRT(PackForm& form) { form.WriteEmptyChunk("SPRT"); }
