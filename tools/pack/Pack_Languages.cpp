#include "Pack_Languages.h"

void Pack_WriteLANG(PackForm& form) { form.WriteEmptyChunk("LANG"); }
void Pack_WriteTAGS(PackForm& form) { form.WriteEmptyChunk("TAGS"); }
