/*
 * Lays out object types as nested offset lists: object to record, record to one list per event
 * type, list to event, event to its action. Each list of offsets is written first, and its labels
 * are placed as the targets follow, so the order of writing decides the layout. Bytecode version
 * changes only the physics part of a record; the event table comes last in each.
 */
#include "Pack_ObjectTypes.h"

#include <algorithm>

// The event table has one list per event type 0..14 (more when an event
// uses a higher type number).
static int32_t EventTypeCount(const PackObjectType& o)
{
    // Types without events still get an empty list, so the type number indexes the table directly:
    // a highest type of 17 gives 18 lists.
    int32_t count = 15;
    for (const PackObjectEvent& e : o.events) count = std::max(count, e.type + 1);
    return count;
}

void Pack_WriteEventActions(PackForm& form, int32_t codeIndex)
{
    form.I32(1);
    PackLabel action = form.NewLabel();
    form.LabelRef(action);
    form.PlaceLabel(action);
    form.Zeros(0x20);
    form.I32(codeIndex);
}

static void WriteEventTable(PackForm& form, const PackObjectType& o)
{
    const int32_t types = EventTypeCount(o);
    const std::vector<PackLabel> lists = form.OffsetList(static_cast<size_t>(types));
    for (int32_t t = 0; t < types; ++t) {
        std::vector<const PackObjectEvent*> ofType;
        // Scanning in the given order keeps events of one type in that order; duplicates are all
        // written.
        for (const PackObjectEvent& e : o.events)
            if (e.type == t) ofType.push_back(&e);
        form.PlaceLabel(lists[t]);
        const std::vector<PackLabel> records = form.OffsetList(ofType.size());
        for (size_t i = 0; i < ofType.size(); ++i) {
            // {sub-kind, the action list}.
            form.PlaceLabel(records[i]);
            form.I32(ofType[i]->sub);
            Pack_WriteEventActions(form, ofType[i]->codeIndex);
        }
    }
}

static void WriteRecord(PackForm& form, const PackObjectType& o, uint8_t bytecodeVersion)
{
    form.StringRef(o.name);
    form.I32(o.sprite);
    form.I32(o.visible ? 1 : 0);
    form.I32(o.managed ? 1 : 0);
    form.I32(o.solid ? 1 : 0);
    form.I32(o.depth);
    form.I32(o.persistent ? 1 : 0);
    form.I32(o.parent);
    form.I32(o.mask);
    if (bytecodeVersion >= 6) {
        form.I32(o.usesPhysics ? 1 : 0);
        form.I32(o.sensor ? 1 : 0);
        form.I32(o.shape);
        form.F32(o.density);
        form.F32(o.restitution);
        form.I32(o.group);
        form.F32(o.linearDamping);
        form.F32(o.angularDamping);
        // The count comes before the version 9 fields, while the points themselves come after
        // them.
        form.I32(static_cast<int32_t>(o.vertices.size()));
        if (bytecodeVersion >= 9) {
            form.F32(o.friction);
            form.I32(o.awake ? 1 : 0);
            form.I32(o.kinematic ? 1 : 0);
        }
        for (const auto& v : o.vertices) {
            form.F32(v.first);
            form.F32(v.second);
        }
    } else if (o.usesPhysics || !o.vertices.empty()) {
        form.Fail("object " + o.name + ": physics settings need bytecode version 6 or later");
    }
    WriteEventTable(form, o);
}

void Pack_WriteOBJT(PackForm& form, const std::vector<std::optional<PackObjectType>>& objects, uint8_t bytecodeVersion)
{
    form.BeginChunk("OBJT");
    form.U32(static_cast<uint32_t>(objects.size()));
    // Only filled slots get a label; an empty one writes 0 and keeps its place, so later object
    // indices do not shift.
    std::vector<PackLabel> records(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]) {
            records[i] = form.NewLabel();
            form.LabelRef(records[i]);
        } else {
            form.U32(0);
        }
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i]) continue;
        // A negative type would match no list in the event table, and its event would silently be
        // left out.
        for (const PackObjectEvent& e : objects[i]->events)
            if (e.type < 0 || e.sub < 0)
                form.Fail("object " + objects[i]->name + ": event with a negative type or sub-kind");
        form.PlaceLabel(records[i]);
        WriteRecord(form, *objects[i], bytecodeVersion);
    }
    form.EndChunk();
}
