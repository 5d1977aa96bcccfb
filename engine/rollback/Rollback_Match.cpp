// The running room's managed instances, active and deactivated, matched with
// the saved-instance list of a state about to be loaded.
#include "objects/Function_Instance.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "rollback/Rollback_StreamForm.h"

namespace {

// The ids ascend (none comes twice) and are those the notes' instances
// carry, in order (nothing ran since they were taken: the instances still
// carry them).
bool CarriedInOrder(const RollbackWorldMap& map, const std::vector<int32_t>& ids)
{
    if (map.instances.size() != ids.size() || map.ids != ids) return false;
    for (size_t k = 1; k < ids.size(); ++k)
        if (ids[k] <= ids[k - 1]) return false;
    return true;
}

// The next instance of the room after i: the active list, then the
// inactive one (taken up once, then null).
inline CInstance* NextInRoom(CInstance* i, CInstance*& inactive)
{
    CInstance* next = i->m_roomNext;
    if (next == nullptr) {
        next = inactive;
        inactive = nullptr;
    }
    return next;
}

// The room's first instance (inactive: what NextInRoom takes up after the
// active list).
inline CInstance* FirstInRoom(CRoom* room, CInstance*& inactive)
{
    inactive = room->m_inactive.first;
    if (room->m_active.first) return room->m_active.first;
    CInstance* first = inactive;
    inactive = nullptr;
    return first;
}

}  // namespace

void Rollback_MatchRoom(CRoom* room, const std::vector<int32_t>& ids, bool noted, RollbackRoomMatch* m)
{
    m->remove.clear();
    m->distinct = true;
    m->indexed = false;
    // The room is in the state the writer's notes are of: its managed
    // instances are the ones the notes list, when every one was saved.
    const RollbackWorldMap& map = g_RollbackWorldMap;
    if (noted && map.allSaved && CarriedInOrder(map, ids)) {
        m->live = map.instances;
        return;
    }
    // Mostly the room's managed instances carry the saved ids in the list's
    // order and the ids ascend: the k-th is then live at k and none goes.
    std::vector<CInstance*>& live = m->live;
    live.resize(ids.size());
    size_t kept = 0;
    // The deactivated instances are saved after the active ones and matched
    // the same way.
    CInstance* inactive = nullptr;
    for (CInstance* i = FirstInRoom(room, inactive); i && kept <= ids.size(); i = NextInRoom(i, inactive)) {
        if (!(i->m_instanceFlags & INSTANCE_MANAGED)) continue;
        const bool next = kept < ids.size() && i->m_id == ids[kept] && (kept == 0 || ids[kept] > ids[kept - 1]);
        if (next) live[kept] = i;
        kept = next ? kept + 1 : ids.size() + 1;
    }
    if (kept == ids.size()) return;
    // Else an index gives an id's first position in the list, where the live
    // instance carrying it is kept; the others go, unless their destroy is
    // still to come. The state of a frame is saved before the frame runs and
    // a destroy is stamped with the frame it ran in: one stamped with the
    // state's frame or later was requested after the save, so an instance
    // the state does not hold was made after it too and goes, else the
    // frame run again makes it anew and both copies are destroyed.
    m->indexed = true;
    RollbackKeyIndex& savedAt = m->savedAt;
    savedAt.Clear();
    live.assign(ids.size(), nullptr);
    for (size_t k = 0; k < ids.size(); ++k)
        if (savedAt.FindOrInsert(static_cast<uint32_t>(ids[k]), static_cast<int32_t>(k))) m->distinct = false;
    const int64_t frame = g_InstanceBuiltinServices.rollbackFrame ? g_InstanceBuiltinServices.rollbackFrame() : 0;
    for (CInstance* i = FirstInRoom(room, inactive); i; i = NextInRoom(i, inactive)) {
        if (!(i->m_instanceFlags & INSTANCE_MANAGED)) continue;
        if (const int32_t* at = savedAt.Find(static_cast<uint32_t>(i->m_id))) live[static_cast<size_t>(*at)] = i;
        else if (!(i->m_instanceFlags & INSTANCE_DESTROY_PENDING) || i->m_destroyFrame >= frame) m->remove.push_back(i);
    }
}
