#include "Pack_Objects.h"

void Pack_WritePATH(PackForm& form) { form.WriteEmptyChunk("PATH"); }
void Pack_WriteSCPT(PackForm& form) { form.WriteEmptyChunk("SCPT"); }
