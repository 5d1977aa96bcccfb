/*
 * Serialises the path slots in order and binds a label for each filled slot only, so that a path
 * keeps its slot number even when slots before it are empty.
 */
#include "Pack_Paths.h"

void Pack_WritePATH(PackForm& form, const std::vector<std::optional<PackPath>>& paths)
{
    if (paths.empty()) {
        form.WriteEmptyChunk("PATH");
        return;
    }
    form.BeginChunk("PATH");
    const std::vector<PackLabel> records = form.OffsetList(paths);
    for (size_t i = 0; i < paths.size(); ++i) {
        // No label is placed for an empty slot, and no record follows.
        if (!paths[i]) continue;
        const PackPath& p = *paths[i];
        form.PlaceLabel(records[i]);
        form.StringRef(p.name);
        form.U32(p.kind);
        form.U32(p.closed);
        form.U32(p.precision);
        form.U32(static_cast<uint32_t>(p.points.size()));
        for (const PackPathPoint& pt : p.points) {
            form.F32(pt.x);
            form.F32(pt.y);
            form.F32(pt.speed);
        }
    }
    form.EndChunk();
}
