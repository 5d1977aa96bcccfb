#include "Pack_Assets.h"

void Pack_WriteBGND(PackForm& form) { form.WriteEmptyChunk("BGND"); }
void Pack_WriteFONT(PackForm& form) { form.WriteEmptyChunk("FONT"); }
