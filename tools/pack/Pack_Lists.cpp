/*
 * Writes counted lists in the caller's order, without sorting or dropping duplicates. An empty
 * list still gives a chunk holding a count of 0, not a zero-length one. The two code-entry lists
 * differ only in their tag.
 */
#include "Pack_Lists.h"

static void WriteIndexList(PackForm& form, const char* tag, const std::vector<uint32_t>& list)
{
    form.BeginChunk(tag);
    form.U32(static_cast<uint32_t>(list.size()));
    for (uint32_t v : list) form.U32(v);
    form.EndChunk();
}

void Pack_WriteGLOB(PackForm& form, const std::vector<uint32_t>& codeEntries) { WriteIndexList(form, "GLOB", codeEntries); }
void Pack_WriteGMEN(PackForm& form, const std::vector<uint32_t>& codeEntries) { WriteIndexList(form, "GMEN", codeEntries); }

void Pack_WriteFEAT(PackForm& form, const std::vector<std::string>& features)
{
    form.BeginChunk("FEAT");
    form.U32(static_cast<uint32_t>(features.size()));
    for (const std::string& f : features) form.StringRef(f);
    form.EndChunk();
}
