#include "Pack_Rooms.h"

namespace {

// A list: an i32 count, then the offsets of its records placed after it.
template <typename T, typename W>
void WriteList(PackForm& form, const std::vector<T>& items, W write)
{
    const std::vector<PackLabel> labels = form.OffsetList(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        form.PlaceLabel(labels[i]);
        write(items[i]);
    }
}

void WriteRoom(PackForm& form, const PackRoom& r)
{
    PackLabel backgrounds = form.NewLabel(), views = form.NewLabel(), instances = form.NewLabel(),
              tiles = form.NewLabel();
    form.StringRef(r.name);
    form.StringRef(r.caption);
    form.I32(r.width);
    form.I32(r.height);
    form.I32(r.speed);
    form.I32(r.persistent ? 1 : 0);
    form.U32(r.colour);
    form.I32(r.showColour ? 1 : 0);
    form.I32(r.creationCode);
    form.U16(r.flags);
    form.I16(1);  // record version: no layers, no sequences
    form.LabelRef(backgrounds);
    form.LabelRef(views);
    form.LabelRef(instances);
    form.LabelRef(tiles);
    form.I32(0);        // no physics world
    form.Zeros(16);     // unread
    form.F32(0);
    form.F32(0);
    form.F32(0.1f);
    form.U32(0);        // layers
    form.U32(0);        // sequences
    form.PlaceLabel(backgrounds);
    form.I32(0);
    form.PlaceLabel(views);
    form.I32(0);
    form.PlaceLabel(instances);
    WriteList(form, r.instances, [&](const PackRoomInstance& i) {
        form.I32(i.x);
        form.I32(i.y);
        form.I32(i.objectIndex);
        form.I32(i.id);
        form.I32(i.creationCode);
        form.F32(i.xscale);
        form.F32(i.yscale);
        form.F32(i.imageSpeed);
        form.I32(i.imageIndex);
        form.U32(i.colour);
        form.F32(i.angle);
        form.I32(i.preCreateCode);
    });
    form.PlaceLabel(tiles);
    form.I32(0);
}

}  // namespace

void Pack_WriteROOM(PackForm& form, const std::vector<std::optional<PackRoom>>& rooms)
{
    form.BeginChunk("ROOM");
    const std::vector<PackLabel> labels = form.OffsetList(rooms);
    for (size_t i = 0; i < rooms.size(); ++i) {
        if (!rooms[i]) continue;
        form.PlaceLabel(labels[i]);
        WriteRoom(form, *rooms[i]);
    }
    form.EndChunk();
}
