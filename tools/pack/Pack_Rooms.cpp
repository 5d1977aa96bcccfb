/*
 * Turns room descriptions into nested records linked by offsets. Pack_WriteROOM lays out the slot
 * table and calls WriteRoom for each filled slot; that one calls WriteLayer for its layers, and
 * WriteLayer calls WriteLayerAssets for an assets layer. Lists of records go through WriteList,
 * which binds each record to its entry in the list's offset table. Where an offset stands ahead of
 * its target, a label is referenced first and placed later, so a label that has been referenced
 * must also be placed before the record ends.
 */
#include "Pack_Rooms.h"

namespace {

// A list: an i32 count, then the offsets of its records placed after it.
template <typename T, typename W>
void WriteList(PackForm& form, const std::vector<T>& items, W write)
{
    // The whole offset table comes before the first record, and each label is bound as its record
    // begins, so records may differ in length. An empty list is just its count.
    const std::vector<PackLabel> labels = form.OffsetList(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        form.PlaceLabel(labels[i]);
        write(items[i]);
    }
}

// Sprites and sequences share a record of 44 bytes. A particle system leaves out speed, speed type
// and position, so its angle follows the colour directly and the record is 32 bytes long.
void WriteLayerAssets(PackForm& form, const std::vector<PackLayerAsset>& items, bool particles)
{
    WriteList(form, items, [&](const PackLayerAsset& a) {
        form.StringRef(a.name);
        form.I32(a.index);
        form.I32(a.x);
        form.I32(a.y);
        form.F32(a.xscale);
        form.F32(a.yscale);
        form.U32(a.colour);
        if (particles) {
            form.F32(a.angle);
            return;
        }
        form.F32(a.speed);
        form.I32(a.speedType);
        form.F32(a.position);  // a sprite's image index, a sequence's head position
        form.F32(a.angle);
    });
}

void WriteLayer(PackForm& form, const PackLayer& l)
{
    form.StringRef(l.name);
    form.I32(l.id);
    form.I32(l.type);
    form.I32(l.depth);
    form.F32(l.x);
    form.F32(l.y);
    form.F32(l.hspeed);
    form.F32(l.vspeed);
    form.I32(l.visible ? 1 : 0);
    form.I32(l.effectEnabled ? 1 : 0);
    form.StringRefOrNull(l.effectType);
    form.U32(static_cast<uint32_t>(l.effectParams.size()));
    for (const PackEffectParam& p : l.effectParams) {
        form.I32(p.type);
        form.StringRef(p.name);
        form.StringRefOrNull(p.value);
    }
    // The type chooses the tail of the record. A type without a case, such as 5 or 6, ends after
    // its effect parameters.
    switch (l.type) {
    case 1:
        form.I32(l.bgVisible);
        form.I32(l.bgForeground);
        form.I32(l.bgSprite);
        form.I32(l.bgHtiled);
        form.I32(l.bgVtiled);
        form.I32(l.bgStretch);
        form.U32(l.bgColour);
        form.F32(l.bgImageIndex);
        form.F32(l.bgImageSpeed);
        form.I32(l.bgSpeedType);
        break;
    case 2:
        form.I32(static_cast<int32_t>(l.instanceIds.size()));
        for (int32_t id : l.instanceIds) form.I32(id);
        break;
    case 3: {
        // The four references stand together ahead of the lists, in the order tiles, sprites,
        // sequences, particles. Each label is placed below even if its list is empty, as its
        // reference is already written.
        PackLabel lists[4] = {form.NewLabel(), form.NewLabel(), form.NewLabel(), form.NewLabel()};
        for (PackLabel& label : lists) form.LabelRef(label);
        form.PlaceLabel(lists[0]);
        WriteList(form, l.tiles, [&](const PackLegacyTile& t) {
            for (int32_t v : {t.x, t.y, t.background, t.left, t.top, t.width, t.height, t.depth, t.id}) form.I32(v);
            form.F32(t.xscale);
            form.F32(t.yscale);
            form.U32(t.colour);
        });
        form.PlaceLabel(lists[1]);
        WriteLayerAssets(form, l.sprites, false);
        form.PlaceLabel(lists[2]);
        WriteLayerAssets(form, l.sequences, false);
        form.PlaceLabel(lists[3]);
        WriteLayerAssets(form, l.particles, true);
        break;
    }
    case 4:
        form.I32(l.tileset);
        form.I32(l.tilemapWidth);
        form.I32(l.tilemapHeight);
        // The cells have no count of their own, so their number must equal width x height: a 20 x
        // 15 map needs 300.
        for (uint32_t c : l.cells) form.U32(c);
        break;
    default: break;
    }
}

void WriteRoom(PackForm& form, const PackRoom& r)
{
    // Made up front because the head of the record refers to lists that are written after it.
    PackLabel backgrounds = form.NewLabel(), views = form.NewLabel(), instances = form.NewLabel(),
              tiles = form.NewLabel(), layers = form.NewLabel(), sequences = form.NewLabel();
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
    form.I16(r.version);
    form.LabelRef(backgrounds);
    form.LabelRef(views);
    form.LabelRef(instances);
    form.LabelRef(tiles);
    form.I32(0);        // no physics world
    form.Zeros(16);     // unread
    form.F32(0);
    form.F32(0);
    form.F32(0.1f);
    // Both offset words are written for every version, as 0 where the list does not exist, so the
    // head has one length. Version 2 gets a layer offset and a 0 for the sequences. The same
    // version tests guard the placing of the labels below and must be changed together with these.
    if (r.version > 1) form.LabelRef(layers);
    else form.U32(0);
    if (r.version > 2) form.LabelRef(sequences);
    else form.U32(0);
    form.PlaceLabel(backgrounds);
    WriteList(form, r.backgrounds, [&](const PackRoomBackground& b) {
        for (int32_t f : {int32_t(b.visible ? 1 : 0), int32_t(b.foreground ? 1 : 0), b.background, b.x, b.y,
                          int32_t(b.htiled ? 1 : 0), int32_t(b.vtiled ? 1 : 0), b.hspeed, b.vspeed,
                          int32_t(b.stretch ? 1 : 0)})
            form.I32(f);
    });
    form.PlaceLabel(views);
    WriteList(form, r.views, [&](const PackRoomView& v) {
        for (int32_t f : {int32_t(v.visible ? 1 : 0), v.x, v.y, v.width, v.height, v.portX, v.portY, v.portWidth,
                          v.portHeight, v.hborder, v.vborder, v.hspeed, v.vspeed, v.followObject})
            form.I32(f);
    });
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
    // The tiles offset written above needs a target: a lone count of 0 is a complete empty list.
    form.I32(0);
    if (r.version > 1) {
        form.PlaceLabel(layers);
        WriteList(form, r.layers, [&](const PackLayer& l) { WriteLayer(form, l); });
    }
    if (r.version > 2) {
        form.PlaceLabel(sequences);
        // Plain indices follow this count directly, with no offset table as in the lists above.
        form.I32(static_cast<int32_t>(r.sequences.size()));
        for (int32_t index : r.sequences) form.I32(index);
    }
}

}  // namespace

// With no rooms this still writes a table with a count of 0, unlike the path writer, which asks
// for an empty chunk.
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
