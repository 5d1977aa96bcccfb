// Seeded runs of layer edits as game code makes them, in the running room and
// through layer_set_target_room in the room that is not running (layers made,
// destroyed and moved in depth; sprite and background elements made,
// destroyed and moved between layers, ids gone stale and instances' elements
// included; instances made, destroyed, deactivated, moved in depth and put on
// layers; room changes, restarts, saves and loads), each followed by a check that both rooms' layer lists, element
// lists and maps agree and that every active instance of the running room
// is on the layer it names.
#include <random>
#include <string>

#include "Check31LayGame.h"
#include "core/Error.h"
#include "rooms/Layer.h"

namespace {
using namespace check31lay;
using testval::Num;
using testval::Str;

// What is wrong with the room's layers, "" when nothing. Only the running
// room's elements hold instances.
std::string Ck33LayR_Check(CRoom* r, bool running)
{
    // A null room passes, so callers need no test of their own.
    if (r == nullptr) return "";
    int32_t n = 0;
    for (CLayer* l = r->m_layers.first; l; l = l->m_next) {
        ++n;
        // Layers run from the smallest depth up and equal depths may stand side by side: -10, 0,
        // 0, 10 passes, 10 before 0 does not.
        if (l->m_next && l->m_next->m_depth < l->m_depth) return "unsorted";
        if (l->m_next && l->m_next->m_prev != l) return "bad links";
        // The lookup must give back this very layer, so an id the map lacks or ties to another
        // layer fails.
        if (Room_FindLayer(r, l->m_id) != l) return "layer map misses " + std::to_string(l->m_id);
        int32_t c = 0;
        for (CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next) {
            ++c;
            if (e->m_layer != l) return "element layer wrong";
            if (e->m_next && e->m_next->m_prev != e) return "bad element links";
            if (Room_FindElement(r, e->m_id, nullptr) != e) return "element map misses " + std::to_string(e->m_id);
            if (e->m_type == eLayerElementType_Instance) {
                auto* ie = static_cast<CLayerInstanceElement*>(e);
                // An instance element that holds no instance is accepted; one that holds an
                // instance must agree with that instance's own flag and layer id.
                if (ie->m_instance) {
                    if (!running) return "non-running room holds an instance";
                    if (!(ie->m_instance->m_instanceFlags & INSTANCE_ON_LAYER) || ie->m_instance->m_layerId != l->m_id)
                        return "instance " + std::to_string(ie->m_instance->m_id) + " not flagged for its layer";
                }
            }
        }
        // The stored count must equal the elements walked, so a link cut short shows here even
        // when each remaining neighbour agrees.
        if (c != l->m_elementCount) return "count wrong on " + std::to_string(l->m_id);
    }
    if (n != r->m_layers.count) return "layer count wrong";
    if (!running) return "";
    // The walk above goes from elements to instances; this one goes from instances to elements,
    // and so finds an instance whose element is gone.
    for (CInstance* i = r->m_active.first; i; i = i->m_roomNext) {
        if (i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED)) continue;
        if (!(i->m_instanceFlags & INSTANCE_ON_LAYER)) return "instance " + std::to_string(i->m_id) + " on no layer";
        CLayerElementBase* const* e = r->m_layers.instanceMap.FindValue(i->m_id);
        // The map entry may exist and still hold another instance, so both are tested before the
        // layers are compared.
        if (e == nullptr || static_cast<CLayerInstanceElement*>(*e)->m_instance != i) return "instance map";
        if (Room_FindLayer(r, i->m_layerId) != (*e)->m_layer) return "instance layer id";
    }
    return "";
}

}  // namespace

// Each seed plays 400 random edits and checks the rooms after every one, stopping at the first
// fault. The game is not restarted between seeds, so a later seed begins with the rooms as the
// earlier ones left them.
TEST_F(Check31LayGame, Ck33LaySeededLayerEditsKeepBothRoomsLayersWhole)
{
    Step(2);
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        // Gives 0 to n - 1. n must not be 0, which is why the pickers below test for an empty list
        // first.
        auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
        // Ids are only ever added to these lists, never taken out, so later edits are also given
        // ids of things already destroyed.
        std::vector<double> layers = {1, 2, 3}, elements, instances = {kCheck31LayRedId, kCheck31LayGreenId};
        // 0 stands twice, so layers of equal depth come up often.
        const int depths[] = {-10, 0, 0, 10, 25, 40, 100};
        for (int op = 0; op < 400; ++op) {
            // Kinds 17 and 23 have no case and fall to the default, a plain step.
            const int k = pick(24);
            auto L = [&] { return layers.empty() ? Num(-1) : Num(layers[pick(static_cast<int>(layers.size()))]); };
            auto E = [&] {
                return elements.empty() ? Num(-1) : Num(elements[pick(static_cast<int>(elements.size()))]);
            };
            auto I = [&] {
                return instances.empty() ? Num(-1) : Num(instances[pick(static_cast<int>(instances.size()))]);
            };
            std::string what = std::to_string(k);
            try {
                switch (k) {
                case 0: layers.push_back(Check31Lay_Call("layer_create", {Num(depths[pick(7)])})); break;
                case 1: Check31Lay_Call("layer_destroy", {L()}); break;
                case 2: Check31Lay_Call("layer_depth", {L(), Num(depths[pick(7)])}); break;
                case 3:
                    elements.push_back(
                        Check31Lay_Call("layer_sprite_create", {L(), Num(pick(200)), Num(pick(200)), Num(pick(2))}));
                    break;
                // The second argument is -1, 0 or 1.
                case 4: elements.push_back(Check31Lay_Call("layer_background_create", {L(), Num(pick(3) - 1)})); break;
                case 5: Check31Lay_Call(pick(2) ? "layer_sprite_destroy" : "layer_background_destroy", {E()}); break;
                case 6: Check31Lay_Call("layer_element_move", {E(), L()}); break;
                case 7:
                    instances.push_back(
                        Check31Lay_Call("instance_create_layer", {Num(pick(200)), Num(pick(200)), L(), Num(pick(2))}));
                    break;
                case 8:
                    instances.push_back(Check31Lay_Call(
                        "instance_create_depth", {Num(pick(200)), Num(pick(200)), Num(depths[pick(7)]), Num(pick(2))}));
                    break;
                case 9: Check31Lay_Call("instance_destroy", {I()}); break;
                case 10:
                    // Adding 0 to 2 also gives depths outside the list, such as 25 + 2 = 27.
                    Check31Lay_Call("variable_instance_set", {I(), Str("depth"), Num(depths[pick(7)] + pick(3))});
                    break;
                case 11:
                    Check31Lay_Call(pick(2) ? "instance_deactivate_object" : "instance_activate_object", {I()});
                    break;
                case 12:
                    // Two times in three the target is reset; otherwise room 0 or 1 is set, which
                    // may be the running one.
                    if (pick(3)) Check31Lay_Call("layer_reset_target_room", {});
                    else Check31Lay_Call("layer_set_target_room", {Num(pick(2))});
                    break;
                case 13:
                    Check31Lay_Call("room_goto", {Num(pick(2))});
                    // The room change is carried out during a step, so one is run before the
                    // check.
                    Step(1);
                    break;
                case 14: Check31Lay_Call("layer_add_instance", {L(), I()}); break;
                case 15: Check31Lay_Call("layer_destroy_instances", {L()}); break;
                case 16:
                    Check31Lay_Call(pick(2) ? "instance_deactivate_layer" : "instance_activate_layer", {L()});
                    break;
                case 18: {
                    // This is how ids of instances' elements reach the list that kinds 5 and 6
                    // draw from.
                    for (double e : Check31Lay_Array("layer_get_all_elements", {L()})) elements.push_back(e);
                    break;
                }
                case 19: Check31Lay_Call("game_save", {Str("ck33.sav")}); break;
                case 20:
                    // The load may bring back an older state while the id lists here stay as they
                    // are.
                    Check31Lay_Call("game_load", {Str("ck33.sav")});
                    Step(1);
                    break;
                case 21:
                    Check31Lay_Call("room_restart", {});
                    Step(1);
                    break;
                case 22:
                    // The ids are fetched once, before the first edit, and each move draws its own
                    // target layer.
                    for (double e : Check31Lay_Array("layer_get_all_elements", {L()}))
                        if (pick(2)) Check31Lay_Call("layer_sprite_destroy", {Num(e)});
                        else Check31Lay_Call("layer_element_move", {Num(e), L()});
                    break;
                default: Step(1); break;
                }
            } catch (const ZBTXSException&) {
                // A script error of a call given a layer or instance gone: game code may catch it.
            }
            // Three times in four no extra step runs, so the lists must already agree straight
            // after most edits.
            if (pick(4) == 0) Step(1);
            const std::string fault = Ck33LayR_Check(g_RunRoom, true);
            ASSERT_EQ(fault, "") << "seed " << seed << " op " << op << " kind " << what;
            CRoom* t = Room_GetTargetRoom();
            // When the target is the running room, the check above has covered it.
            if (t != g_RunRoom) {
                ASSERT_EQ(Ck33LayR_Check(t, false), "") << "seed " << seed << " op " << op << " target";
            }
        }
        // The next seed's first edits then act on the running room again.
        Check31Lay_Call("layer_reset_target_room", {});
    }
}
