#include "Pack_Objects.h"

void Pack_WriteOBJT(PackForm& form) { form.WriteEmptyChunk("OBJT"); }
void Pack_WritePATH(PackForm& form) { form.WriteEmptyChunk("PATH"); }
void Pack_WriteSCPT(PackForm& form) { form.WriteEmptyChunk("SCPT"); }
