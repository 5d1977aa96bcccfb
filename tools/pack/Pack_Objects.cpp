/*
 * Writes scripts by index behind an offset list, passing over empty slots so the others keep their
 * index.
 */
#include "Pack_Objects.h"

void Pack_WriteSCPT(PackForm& form, const std::vector<std::optional<PackScript>>& scripts)
{
    if (scripts.empty()) {
        form.WriteEmptyChunk("SCPT");
        return;
    }
    form.BeginChunk("SCPT");
    const std::vector<PackLabel> records = form.OffsetList(scripts);
    for (size_t i = 0; i < scripts.size(); ++i) {
        if (!scripts[i]) continue;
        const PackScript& s = *scripts[i];
        if (s.codeIndex & 0x80000000u) form.Fail("script " + s.name + ": code index does not fit in 31 bits");
        form.PlaceLabel(records[i]);
        form.StringRef(s.name);
        // The mark takes the top bit, so index 5 is written as 0x80000005 when marked.
        form.U32((s.codeIndex & 0x7FFFFFFFu) | (s.mark ? 0x80000000u : 0u));
    }
    form.EndChunk();
}
