// Seeded runs of layer edits made by game code from inside events: the
// Destroy events that layer_destroy, layer_destroy_instances and element
// removals perform, the Draw and Draw Begin events that the layer walks
// perform, and the Step events, each edit followed by a check that the
// running room's (and the target room's) layer lists, element lists and
// element, instance and layer maps agree entry for entry, and that every
// live instance of the running room is on the layer it names. After a step
// with no edits each layer's list holds its active instances first and its
// deactivated ones last, and the next step draws every active instance of a
// visible layer once.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Error.h"
#include "objects/Event_Dispatch.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "rooms/Layer.h"
#include "runner/Run_State.h"

namespace {

using testval::Num;
using testval::Str;

// Everything in this game is picked by index, so these two names are objects 0 and 1. The
// Ck36Ev_Pick(2) calls that choose an object rely on there being exactly two.
const char* const kCk36EvObjects[] = {"fa", "fb"};
// The same list goes to EventRows_Names and to EventGame_AddObjects, so the handler rows and the
// objects' events cannot drift apart.
const EventRowKind kCk36EvEvents[] = {
    {EVENT_DESTROY, 0}, {EVENT_DRAW, DRAW_NORMAL}, {EVENT_STEP, STEP_NORMAL}, {EVENT_DRAW, DRAW_BEGIN}};

std::vector<std::string>& Ck36Ev_Rows()
{
    static std::vector<std::string> rows = EventRows_Names(kCk36EvObjects, kCk36EvEvents);
    return rows;
}

// State shared by the test body and the event handler. The three lists hold ids handed out by
// earlier edits and are not pruned when something is destroyed, so later edits also get ids that
// no longer name anything.
struct Ck36EvState {
    std::mt19937 rng{1};
    bool on = false;
    int depth = 0;
    std::vector<double> layers, elements, instances;
};
Ck36EvState& Ck36Ev()
{
    static Ck36EvState s;
    return s;
}

// Gives 0 to n - 1, and n must be positive. The output of mt19937 is fixed by the standard, and
// taking it modulo n avoids the library distributions, whose results differ between
// implementations.
int Ck36Ev_Pick(int n) { return static_cast<int>(Ck36Ev().rng() % static_cast<uint32_t>(n)); }
double Ck36Ev_Call(const char* name, std::vector<RValue> args) { return CallBuiltinResult(name, std::move(args)); }

// One id from the list at random, or -1 when the list is empty; the empty case draws nothing from
// the generator.
RValue Ck36Ev_Of(const std::vector<double>& v)
{
    return v.empty() ? Num(-1) : Num(v[Ck36Ev_Pick(static_cast<int>(v.size()))]);
}

// Makes one random edit through the built-ins. An edit can perform events, and these come back
// here through Ck36Ev_Event, so a single call may make several nested edits.
void Ck36Ev_Op(bool inEvent)
{
    Ck36EvState& s = Ck36Ev();
    // 0 stands twice, so it comes up two times in seven and layers of equal depth are common.
    const int depths[] = {-10, 0, 0, 10, 25, 40, 100};
    auto L = [&] { return Ck36Ev_Of(s.layers); };
    auto E = [&] { return Ck36Ev_Of(s.elements); };
    auto I = [&] { return Ck36Ev_Of(s.instances); };
    // Inside an event only cases 0 to 29 can come up. Restart, save, load and activating
    // everything (30 to 33) are left to the test body.
    const int k = Ck36Ev_Pick(inEvent ? 30 : 34);
    // An edit the runner refuses by throwing is dropped and the run goes on. The throw comes
    // before push_back, so no id is recorded for it.
    try {
        switch (k) {
        case 0: s.layers.push_back(Ck36Ev_Call("layer_create", {Num(depths[Ck36Ev_Pick(7)])})); break;
        case 1: Ck36Ev_Call("layer_destroy", {L()}); break;
        case 2: Ck36Ev_Call("layer_depth", {L(), Num(depths[Ck36Ev_Pick(7)])}); break;
        case 3: s.elements.push_back(Ck36Ev_Call("layer_sprite_create", {L(), Num(1), Num(1), Num(-1)})); break;
        case 4: s.elements.push_back(Ck36Ev_Call("layer_background_create", {L(), Num(-1)})); break;
        case 5: Ck36Ev_Call("layer_sprite_destroy", {E()}); break;
        case 6: Ck36Ev_Call("layer_element_move", {E(), L()}); break;
        case 7:
            s.instances.push_back(Ck36Ev_Call("instance_create_layer", {Num(1), Num(1), L(), Num(Ck36Ev_Pick(2))}));
            break;
        case 8:
            s.instances.push_back(Ck36Ev_Call("instance_create_depth",
                                              {Num(1), Num(1), Num(depths[Ck36Ev_Pick(7)]), Num(Ck36Ev_Pick(2))}));
            break;
        case 9: Ck36Ev_Call("instance_destroy", {I()}); break;
        case 10:
            // The extra 0 to 2 reaches depths that layer_create never picks here, such as 11 or
            // 12, next to exact matches such as 10.
            Ck36Ev_Call("variable_instance_set", {I(), Str("depth"), Num(depths[Ck36Ev_Pick(7)] + Ck36Ev_Pick(3))});
            break;
        case 11: Ck36Ev_Call(Ck36Ev_Pick(2) ? "instance_deactivate_object" : "instance_activate_object", {I()}); break;
        case 12: Ck36Ev_Call("layer_add_instance", {L(), I()}); break;
        case 13: Ck36Ev_Call("layer_destroy_instances", {L()}); break;
        case 14: Ck36Ev_Call(Ck36Ev_Pick(2) ? "instance_deactivate_layer" : "instance_activate_layer", {L()}); break;
        case 15:
            // Adds the ids of whatever the layer holds, of any kind, so the destroy and move edits
            // also meet elements of the wrong kind. The values are copied out before the array is
            // released, and a result that is no array adds nothing.
            for (double e : [&] {
                     std::vector<double> out;
                     RValue r = CallBuiltin("layer_get_all_elements", {L()});
                     if ((r.kind & KIND_MASK) == VALUE_ARRAY && r.pRefArray)
                         for (int32_t q = 0; q < r.pRefArray->length; ++q) out.push_back(r.pRefArray->items[q].val);
                     RValue_Release(&r);
                     return out;
                 }())
                s.elements.push_back(e);
            break;
        case 16: Ck36Ev_Call("layer_tilemap_destroy", {E()}); break;
        case 17:
            s.elements.push_back(Ck36Ev_Call("layer_tilemap_create", {L(), Num(0), Num(0), Num(-1), Num(2), Num(2)}));
            break;
        case 18: Ck36Ev_Call("instance_change", {I(), Num(Ck36Ev_Pick(2))}); break;
        case 19: Ck36Ev_Call("layer_set_visible", {L(), Num(Ck36Ev_Pick(2))}); break;
        case 20: {
            // The layer is drawn once and kept, because the one looked up must be the one
            // assigned. Only a layer found in the running room is assigned.
            const RValue l = L();
            if (Room_FindLayer(g_RunRoom, static_cast<int32_t>(l.val)))
                Ck36Ev_Call("variable_instance_set", {I(), Str("layer"), l});
            break;
        }
        case 21: Ck36Ev_Call("room_goto", {Num(Ck36Ev_Pick(2))}); break;
        case 22:
            // Resets the target two times in three, so most layer edits still fall on the running
            // room.
            if (Ck36Ev_Pick(3)) Ck36Ev_Call("layer_reset_target_room", {});
            else Ck36Ev_Call("layer_set_target_room", {Num(Ck36Ev_Pick(2))});
            break;
        case 23: Ck36Ev_Call("layer_script_begin", {L(), Num(Ck36Ev_Pick(2) - 1)}); break;
        case 24: Ck36Ev_Call("instance_deactivate_all", {Num(1)}); break;
        case 25:
            s.elements.push_back(
                Ck36Ev_Call("layer_tile_create", {L(), Num(0), Num(0), Num(-1), Num(0), Num(0), Num(4), Num(4)}));
            break;
        case 26: Ck36Ev_Call("layer_tile_destroy", {E()}); break;
        case 27: Ck36Ev_Call("room_set_persistent", {Num(Ck36Ev_Pick(2)), Num(Ck36Ev_Pick(2))}); break;
        case 28: Ck36Ev_Call("instance_activate_layer", {L()}); break;
        // Same edit as case 6, which makes moves between layers twice as likely.
        case 29: Ck36Ev_Call("layer_element_move", {E(), L()}); break;
        case 30: Ck36Ev_Call("room_restart", {}); break;
        case 31: Ck36Ev_Call("game_save", {Str("ck36ev.sav")}); break;
        // Nothing here removes the file between seeds, so a load can bring back a state saved
        // under an earlier seed, and ids in the lists may then name nothing.
        case 32: Ck36Ev_Call("game_load", {Str("ck36ev.sav")}); break;
        default: Ck36Ev_Call("instance_activate_all", {}); break;
        }
    } catch (const ZBTXSException&) {
    }
}

// Draw events counted per instance id. The test clears it just before the step it measures.
std::map<int32_t, int>& Ck36Ev_Drawn()
{
    static std::map<int32_t, int> m;
    return m;
}

// Counts the draw before any early return, so counting works while edits are off, and reads self
// before an edit can destroy it. Edits start at depths 0 to 3, so at most four nest; about one
// event in three makes one.
void Ck36Ev_Event(CInstance* self, CInstance*)
{
    Ck36EvState& s = Ck36Ev();
    if (g_CurrentEventType == EVENT_DRAW && g_CurrentEventNumber == DRAW_NORMAL) ++Ck36Ev_Drawn()[self->m_id];
    if (!s.on || s.depth > 3) return;
    if (Ck36Ev_Pick(3) != 0) return;
    ++s.depth;
    Ck36Ev_Op(true);
    --s.depth;
}

// Returns an empty string, or a description of the first element out of place. Phases may only
// stay or rise along a list: 0, 0, 1, 2 passes, while 0, 1, 0 is reported at the third element.
std::string Ck36Ev_Order(CRoom* r)
{
    for (CLayer* l = r->m_layers.first; l; l = l->m_next) {
        int phase = 0;  // 0 active instances, 1 others, 2 inactive-listed
        for (CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next) {
            int p = 1;
            if (e->m_type == eLayerElementType_Instance) {
                const CInstance* i = static_cast<CLayerInstanceElement*>(e)->m_instance;
                if (i && (i->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST)) p = 2;
                else if (i) p = 0;
            }
            if (p < phase)
                return "order on layer " + std::to_string(l->m_id) + " element " + std::to_string(e->m_id) + " phase " +
                       std::to_string(p) + " after " + std::to_string(phase);
            phase = p;
        }
    }
    return "";
}

// Walks the lists first and then the maps, returning the first disagreement or an empty string.
// With running false, no element may hold an instance pointer and the pass over the room's
// instances is skipped. A null room passes.
std::string Ck36Ev_Check(CRoom* r, bool running = true)
{
    if (r == nullptr) return "";
    // Every element reached through a layer's list; the maps and the cache are held against it
    // below.
    std::set<const CLayerElementBase*> listed;
    int32_t n = 0;
    for (CLayer* l = r->m_layers.first; l; l = l->m_next) {
        ++n;
        if (l->m_destroying) return "destroying layer listed";
        // Depths rise from first to last, and equal depths are allowed.
        if (l->m_next && l->m_next->m_depth < l->m_depth) return "unsorted";
        if (l->m_next && l->m_next->m_prev != l) return "bad links";
        if (Room_FindLayer(r, l->m_id) != l) return "layer map misses";
        int32_t c = 0;
        for (CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next) {
            ++c;
            listed.insert(e);
            if (e->m_layer != l) return "element layer wrong";
            if (e->m_next && e->m_next->m_prev != e) return "bad element links";
            if (e->m_next == nullptr && l->m_elementsTail != e) return "bad tail";
            if (Room_FindElement(r, e->m_id, nullptr) != e) return "element map misses";
            if (e->m_type == eLayerElementType_Instance) {
                auto* ie = static_cast<CLayerInstanceElement*>(e);
                CLayerElementBase* const* m = r->m_layers.instanceMap.FindValue(ie->m_instanceId);
                if (m == nullptr || *m != e) return "instance element not mapped";
                if (ie->m_instance && !running) return "non-running room holds an instance";
                if (ie->m_instance &&
                    (!(ie->m_instance->m_instanceFlags & INSTANCE_ON_LAYER) || ie->m_instance->m_layerId != l->m_id))
                    return "instance not flagged for its layer";
            }
        }
        if (c != l->m_elementCount) return "count wrong";
    }
    if (n != r->m_layers.count) return "layer count wrong";
    if (r->m_layers.layerMap.Count() != n) return "layer map count";
    // Membership is tested before the pointer is followed, so an entry left behind for a freed
    // element is reported without being read. With the lookups above and the equal counts below,
    // list and map match one to one.
    for (const auto& entry : r->m_layers.elementMap)
        if (!listed.count(entry.value) || entry.value->m_id != entry.key) return "element map holds unlisted";
    if (static_cast<size_t>(r->m_layers.elementMap.Count()) != listed.size()) return "element map count";
    for (const auto& entry : r->m_layers.instanceMap)
        if (!listed.count(entry.value)) return "instance map holds unlisted";
    if (r->m_layers.elementCache && !listed.count(r->m_layers.elementCache)) return "stale cache";
    if (!running) return "";
    for (RoomInstanceList* list : {&r->m_active, &r->m_inactive})
        for (CInstance* i = list->first; i; i = i->m_roomNext) {
            // A destroyed instance can still be linked in the room's list, and its layer is no
            // longer checked.
            if (i->m_instanceFlags & INSTANCE_DESTROYED) continue;
            if (!(i->m_instanceFlags & INSTANCE_ON_LAYER))
                return "instance " + std::to_string(i->m_id) + " on no layer";
            // Goes from instance to element and back, then requires the layer id the instance
            // names to lead to the layer that holds the element.
            CLayerElementBase* const* e = r->m_layers.instanceMap.FindValue(i->m_id);
            if (e == nullptr || static_cast<CLayerInstanceElement*>(*e)->m_instance != i) return "instance map";
            if (Room_FindLayer(r, i->m_layerId) != (*e)->m_layer) return "instance layer id";
        }
    return "";
}

struct Ck36LayEventEdits : RunnerEventGameTest {
    void SetUp() override
    {
        MakeFolder("ck36ev");
        PackGame g = EventGame_Make("Ck36Ev", 320, 240, 2, Ck36Ev_Rows());
        EventGame_AddObjects(g, kCk36EvObjects, kCk36EvEvents);
        // The last number of each placement is the instance id; the test starts its list from
        // 100001 and 100002.
        g.rooms = {EventGame_Room("room_ck36ev", 320, 240, {{10, 10, 0, 100001}, {30, 10, 1, 100002}}),
                   EventGame_Room("room_ck36ev2", 320, 240, {{10, 10, 1, 100003}})};
        WriteGame(g, EventRows_FillLink<Ck36Ev_Rows, Ck36Ev_Event>);
        Begin();
    }
    void TearDown() override
    {
        // The state is static and a failed ASSERT leaves the test with edits still on, so they are
        // turned off before the base class takes the game down.
        Ck36Ev().on = false;
        RunnerEventGameTest::TearDown();
    }
};

// Twelve seeds of 200 edits run on one game. The game is not started anew between them, so a
// failure under a later seed also depends on the seeds before it.
TEST_F(Ck36LayEventEdits, LayersAndMapsAgreeAfterSeededEditsMadeInsideEvents)
{
    Run_Step();
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        Ck36EvState& s = Ck36Ev();
        s.rng.seed(seed);
        s.layers = {1};
        s.elements.clear();
        s.instances = {100001, 100002};
        s.on = true;
        for (int op = 0; op < 200; ++op) {
            Ck36Ev_Op(false);
            if (Ck36Ev_Pick(3) == 0) {
                // The first step runs with edits inside events, the second without them so that
                // pending changes settle, and only the third is counted. Clearing the counts any
                // earlier would mix in draws from the steps before.
                Run_Step();
                s.on = false;
                Run_Step();
                Ck36Ev_Drawn().clear();
                Run_Step();
                s.on = true;
                for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext) {
                    if (i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED)) continue;
                    CLayer* l = Room_FindLayer(g_RunRoom, i->m_layerId);
                    const int want = l && l->m_visible ? 1 : 0;
                    // An instance that was never drawn has no entry, and operator[] then makes one
                    // holding 0, which is the count wanted on a hidden or absent layer.
                    ASSERT_EQ(Ck36Ev_Drawn()[i->m_id], want)
                        << "instance " << i->m_id << " seed " << seed << " op " << op;
                }
                ASSERT_EQ(Ck36Ev_Order(g_RunRoom), "") << "seed " << seed << " op " << op;
            }
            // Checked after every edit, whether or not a step followed, since lists and maps must
            // agree as soon as the built-in returns.
            const std::string fault = Ck36Ev_Check(g_RunRoom);
            ASSERT_EQ(fault, "") << "seed " << seed << " op " << op;
            CRoom* t = Room_GetTargetRoom();
            if (t != g_RunRoom) {
                ASSERT_EQ(Ck36Ev_Check(t, false), "") << "seed " << seed << " op " << op << " target";
            }
        }
        // With edits off, the target room goes back to the running one and all instances are
        // activated, so the next seed does not inherit a foreign target or deactivated instances.
        s.on = false;
        Ck36Ev_Call("layer_reset_target_room", {});
        Ck36Ev_Call("instance_activate_all", {});
        Run_Step();
    }
}

}  // namespace
