/*
 * Writes each effect as two string references behind an offset list; labels are placed in list
 * order, so record i describes effect i.
 */
#include "Pack_Graphics.h"

void Pack_WriteFEDS(PackForm& form, const std::vector<PackEffect>& effects)
{
    if (effects.empty()) {
        form.WriteEmptyChunk("FEDS");
        return;
    }
    form.BeginChunk("FEDS");
    form.U32(1);
    const std::vector<PackLabel> records = form.OffsetList(effects.size());
    for (size_t i = 0; i < effects.size(); ++i) {
        form.PlaceLabel(records[i]);
        form.StringRef(effects[i].name);
        form.StringRef(effects[i].info);
    }
    form.EndChunk();
}
