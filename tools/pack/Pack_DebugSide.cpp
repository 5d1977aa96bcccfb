/*
 * Builds the debug side file in a PackForm of its own, as three chunks written in a fixed order
 * and then finished into bytes. Offsets come before the data they point to, so labels are made
 * first and placed once the data is reached.
 */
#include "Pack_DebugSide.h"

#include "PackForm.h"

bool Pack_WriteDebugSide(const PackDebugSide& side, std::vector<uint8_t>& out, std::string* error)
{
    PackForm form;
    // Each entry with a block gets its own info index; entries without one
    // point at an info slot of offset 0.
    std::vector<PackLabel> blocks;
    form.BeginChunk("DBGI");
    form.U32(static_cast<uint32_t>(side.entryInfo.size()));
    for (size_t i = 0; i < side.entryInfo.size(); ++i) {
        form.U32(static_cast<uint32_t>(i));
        // Entries without a block get a label too, so that blocks[i] belongs to entryInfo[i];
        // theirs is neither referred to nor placed.
        blocks.push_back(form.NewLabel());
    }
    form.U32(static_cast<uint32_t>(blocks.size()));
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (side.entryInfo[i].empty()) form.U32(0);
        else form.LabelRef(blocks[i]);
    }
    for (size_t i = 0; i < side.entryInfo.size(); ++i) {
        if (side.entryInfo[i].empty()) continue;
        form.PlaceLabel(blocks[i]);
        form.Bytes(side.entryInfo[i].data(), side.entryInfo[i].size());
    }
    form.EndChunk();
    form.BeginChunk("SCPT");
    form.Bytes(side.scripts.data(), side.scripts.size());
    form.EndChunk();
    form.BeginChunk("INST");
    form.U32(static_cast<uint32_t>(side.instanceNames.size()));
    std::vector<PackLabel> names;
    for (size_t i = 0; i < side.instanceNames.size(); ++i) {
        names.push_back(form.NewLabel());
        form.LabelRef(names.back());
    }
    for (size_t i = 0; i < side.instanceNames.size(); ++i) {
        form.PlaceLabel(names[i]);
        // The + 1 takes in the closing zero of c_str(): a two-letter name writes three bytes, an
        // empty one a single zero.
        form.Bytes(side.instanceNames[i].c_str(), side.instanceNames[i].size() + 1);
    }
    form.EndChunk();
    return form.Finish(out, error);
}
