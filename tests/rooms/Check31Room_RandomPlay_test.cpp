// Long seeded runs of room-state changes as game code makes them (instances
// made, copied, destroyed, deactivated, made persistent, moved in depth and
// between layers; room changes, restarts, saves and loads), each step
// followed by a check of what the running room holds against the id map, the
// type lists and the layers.
#include <map>
#include <random>
#include <string>

#include "Check31RoomGame.h"
#include "rooms/Layer.h"

namespace {

using check31room::Check31RoomGame;
using testval::Num;
using testval::Str;

// What is wrong with the running room, "" when nothing.
std::string Check31Random_Fault()
{
    // Counted over both lists together, so an id held once in each is a duplicate as well.
    std::map<int32_t, int32_t> seen;
    int32_t live = 0, activeLive = 0;
    for (const RoomInstanceList* list : {&g_RunRoom->m_active, &g_RunRoom->m_inactive})
        for (CInstance* i = list->first; i; i = i->m_roomNext) {
            // A destroyed instance may still be linked here; it is left out of both counts, so the
            // id map must not hold it either.
            if (i->m_instanceFlags & INSTANCE_DESTROYED) continue;
            const std::string id = std::to_string(i->m_id);
            if (++seen[i->m_id] > 1) return "two instances of id " + id;
            // The look-up has to give back this very object; another instance under the same id
            // fails too.
            if (Instance_FindById(i->m_id) != i) return "the id map misses " + id;
            const bool deactivated = (i->m_instanceFlags & INSTANCE_DEACTIVATED) != 0;
            if (list == &g_RunRoom->m_inactive && !deactivated) return "the inactive list holds active " + id;
            // The play gives instances it makes or copies a "tag" equal to their own id, so a tag
            // of 100007 on instance 100009 shows that members were mixed up. Instances a room
            // places have no tag and pass.
            const RValue* tag = i->FindValue("tag");
            if (tag && (tag->kind & KIND_MASK) == VALUE_NUMBER && static_cast<int32_t>(tag->val) != i->m_id)
                return "the members of " + id + " are another instance's";
            ++live;
            // A deactivated instance still on the active list is accepted, but from here on only
            // active ones count and need a layer.
            if (list != &g_RunRoom->m_active || deactivated) continue;
            ++activeLive;
            CLayerElementBase* const* e = g_RunRoom->m_layers.instanceMap.FindValue(i->m_id);
            if (!(i->m_instanceFlags & INSTANCE_ON_LAYER) || e == nullptr ||
                static_cast<CLayerInstanceElement*>(*e)->m_instance != i)
                return id + " is not on a layer";
            // The layer id kept in the instance and the layer its element hangs on are stored
            // apart, so both must lead to the same layer.
            const CLayer* layer = Room_FindLayer(g_RunRoom, i->m_layerId);
            if (layer == nullptr || layer != (*e)->m_layer) return id + " names a layer it is not on";
        }
    // Every live id is unique and was found above, so equal counts also prove that the map keeps
    // no entry for an instance that is gone.
    if (Instance_IdMapCount() != live)
        return "the id map holds " + std::to_string(Instance_IdMapCount()) + " instances, the room " +
               std::to_string(live);
    // Object 0 is the game's only object, so its count must cover every active instance.
    const int32_t counted = static_cast<int32_t>(Check31RoomGame::Check31_Call("instance_number", {Num(0)}));
    if (counted != activeLive)
        return "instance_number counts " + std::to_string(counted) + ", the room holds " + std::to_string(activeLive);
    return "";
}

void Check31Random_SetOn(CInstance* i, const char* variable, double value)
{
    RValue v;
    RValue_InitReal(&v, value);
    Variable_SetBuiltIn(i, Variable_BuiltIn_Find(variable), NO_ARRAY_INDEX, &v);
}

}  // namespace

TEST_F(Check31RoomGame, SeededRunsKeepTheRunningRoomsListsMapAndLayersInAgreement)
{
    // The generator gives the same numbers for the same seed, and they are reduced with % instead
    // of a library distribution, so a failing run can be played again.
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        Step(1);
        int32_t buffer = -1;
        std::string played;
        for (int32_t step = 0; step < 100; ++step) {
            std::vector<int32_t> ids;
            for (const RoomInstanceList* list : {&g_RunRoom->m_active, &g_RunRoom->m_inactive})
                for (const CInstance* i = list->first; i; i = i->m_roomNext) ids.push_back(i->m_id);
            // With no instance left, the id of a placed one is tried; it may name nothing, so
            // picked can be null.
            const int32_t pick = ids.empty() ? 100001 : ids[rng() % ids.size()];
            CInstance* const picked = Instance_FindById(pick);
            const uint32_t op = rng() % 15;
            // The trail of "operation:id" pairs is printed with a fault, to show what led to it.
            played += std::to_string(op) + ":" + std::to_string(pick) + " ";
            // A built-in refusing an instance that is gone raises a script
            // error: game code would go on.
            try {
                switch (op) {
                case 0: {
                    // Depths 0, 10 or 20; 20 is the depth of the "Field" layer. Braced arguments
                    // are evaluated left to right, which keeps the draws in a fixed order.
                    const double made = Check31_Call("instance_create_depth", {Num(rng() % 100), Num(rng() % 100),
                                                                               Num(int(rng() % 3) * 10), Num(0)});
                    Check31_Call("variable_instance_set", {Num(made), Str("tag"), Num(made)});
                    break;
                }
                case 1: Check31_Call("instance_destroy", {Num(pick)}); break;
                case 2: Check31_Call("instance_deactivate_object", {Num(pick)}); break;
                case 3: Check31_Call("instance_activate_all", {}); break;
                case 4: Check31_Call("room_goto", {Num(rng() % 2)}); break;
                case 5:
                    if (buffer < 0) buffer = Check31_Id("buffer_create", {Num(16), Num(1), Num(1)});
                    // Rewound first, so that a later save starts at the beginning of the buffer
                    // and not behind the earlier one.
                    Check31_Call("buffer_seek", {Num(buffer), Num(0), Num(0)});
                    Check31_Call("game_save_buffer", {Num(buffer)});
                    break;
                case 6:
                    if (buffer >= 0) Check31_Call("game_load_buffer", {Num(buffer)});
                    break;
                case 7: Check31_Call("room_instance_add", {Num(rng() % 2), Num(1), Num(2), Num(0)}); break;
                case 8:
                    if (picked) Check31Random_SetOn(picked, "persistent", 1);
                    break;
                case 9: Check31_Call("room_restart", {}); break;
                case 10:
                    // About one step in 120 (1/15 times 1/8), so that most runs of 100 steps build
                    // up state without being reset.
                    if (rng() % 8 == 0) Check31_Call("game_restart", {});
                    break;
                case 11:
                    // Depths 0, 15, 30 or 45, none of them the 20 of "Field".
                    if (picked) Check31Random_SetOn(picked, "depth", double(int(rng() % 4) * 15));
                    break;
                case 12: {
                    RValue v;
                    RValue_InitReal(&v, rng() % 2);
                    // A variable of the room, not of an instance, hence the null. Switching it
                    // both ways makes later room changes meet kept and rebuilt rooms.
                    Variable_SetBuiltIn(nullptr, Variable_BuiltIn_Find("room_persistent"), NO_ARRAY_INDEX, &v);
                    break;
                }
                case 13: {
                    const double layer = Check31_Call("layer_create", {Num(int(rng() % 5) * 7)});
                    Check31_Call("layer_add_instance", {Num(layer), Num(pick)});
                    break;
                }
                case 14:
                    if (picked) {
                        RValue r = CallBuiltin("instance_copy", {Num(0)}, picked, picked);
                        // The new id comes back as a reference, with the id in its low 32 bits, or
                        // as a plain number; it is read before the value is released.
                        const double copy = (r.kind & KIND_MASK) == VALUE_REF ? static_cast<int32_t>(r.bits) : r.val;
                        RValue_Release(&r);
                        // A tag taken over from the source would name the source, so the copy gets
                        // its own before the check.
                        Check31_Call("variable_instance_set", {Num(copy), Str("tag"), Num(copy)});
                    }
                    break;
                }
            } catch (const ZBTXSException&) {
            }
            // Runs after a refused call too; room changes asked for above are carried out here, so
            // the check sees their result.
            Step(1);
            const std::string fault = Check31Random_Fault();
            ASSERT_EQ(fault, "") << "seed " << seed << ", step " << step << ", after " << played;
        }
        // The buffer belongs to one seed: the next starts without a save, in a restarted game.
        if (buffer >= 0) Check31_Call("buffer_delete", {Num(buffer)});
        Check31_Call("game_restart", {});
        Step(1);
    }
}
