/*
 * Writes the string table, giving each record its length, text and closing zero, and binds earlier
 * string references to the text.
 */
#include "Pack_Strings.h"

#include <set>

void Pack_WriteSTRG(PackForm& form, const std::vector<std::string>& constants)
{
    // Repeated constants stay, since dropping one would shift the indices of those after it.
    std::vector<std::string> order = constants;
    std::set<std::string> seen(constants.begin(), constants.end());
    for (const std::string& s : form.PooledStrings())
        if (seen.insert(s).second) order.push_back(s);

    form.BeginChunk("STRG");
    const std::vector<PackLabel> records = form.OffsetList(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        form.Align(4);
        form.PlaceLabel(records[i]);
        form.U32(static_cast<uint32_t>(order[i].size()));
        form.PlaceString(order[i], form.Position());
        form.Bytes(order[i].data(), order[i].size());
        form.U8(0);
    }
    form.Align(4);
    form.EndChunk();
}
