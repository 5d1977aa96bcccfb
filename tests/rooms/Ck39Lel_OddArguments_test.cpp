// Seeded calls of the layer and element built-ins with odd arguments.
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Check31LayGame.h"
#include "core/Error.h"
#include "rooms/Layer.h"

namespace Ck39LelOddArguments {
using namespace check31lay;
using testval::Num;
using testval::Str;

// "" when the running room's layer list, element lists and maps agree.
std::string Ck39LelOdd_Check()
{
    CRoom* r = g_RunRoom;
    // A missing room counts as a failure, so a caller comparing with "" can't pass without
    // anything having been walked.
    if (r == nullptr) return "no room";
    int32_t layers = 0;
    for (CLayer* l = r->m_layers.first; l; l = l->m_next) {
        ++layers;
        // Only neighbours are compared, which is enough to prove the whole list ascends by depth.
        // Equal depths are allowed. A broken back link gives the same message as a wrong depth.
        if (l->m_next && (l->m_next->m_prev != l || l->m_next->m_depth < l->m_depth)) return "layer order";
        // The map has to give back this very object, so two layers sharing an id also fail here:
        // the lookup can match only one of them.
        if (Room_FindLayer(r, l->m_id) != l) return "layer map misses " + std::to_string(l->m_id);
        int32_t n = 0;
        for (CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next) {
            ++n;
            if (e->m_layer != l || (e->m_next && e->m_next->m_prev != e)) return "element links";
            if (Room_FindElement(r, e->m_id, nullptr) != e) return "element map misses " + std::to_string(e->m_id);
            // The type is tested first because the cast holds only for background elements.
            if (e->m_type == eLayerElementType_Background && !static_cast<CLayerBackgroundElement*>(e)->m_data)
                return "background without its record";
        }
        if (n != l->m_elementCount) return "element count";
    }
    if (layers != r->m_layers.count) return "layer count";
    // Every live instance is on the layer it names, held by its element there.
    for (CInstance* i = r->m_active.first; i; i = i->m_roomNext) {
        // Instances that are destroyed or waiting to be can still be linked in the active list,
        // and they are excused from having a layer.
        if (i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING)) continue;
        CLayer* l = Room_FindLayer(r, i->m_layerId);
        // FindValue gives a pointer to the map's slot, null when the id has no entry, hence the
        // double dereference below.
        CLayerElementBase* const* e = r->m_layers.instanceMap.FindValue(i->m_id);
        // The order of the tests matters: l and e are checked for null before e is followed, and
        // the element's instance is compared last.
        if (!(i->m_instanceFlags & INSTANCE_ON_LAYER) || l == nullptr || e == nullptr || (*e)->m_layer != l ||
            static_cast<CLayerInstanceElement*>(*e)->m_instance != i)
            return "instance " + std::to_string(i->m_id) + " off its layer";
    }
    return "";
}

struct Ck39LelOddArguments : Check31LayGame {};

// Element and layer built-ins given ids of other kinds, of removed elements,
// 2^32 and above, NaN and huge values, with steps between: after each call
// the room's lists and maps agree and every live instance is on its layer;
// once what the calls made is gone, a new instance is drawn.
TEST_F(Ck39LelOddArguments, SeededCallsKeepTheLayersWhole)
{
    Step(2);
    // The seed is fixed, so a failure at some k can be reached again by running the same build.
    std::mt19937 rng(7);
    // Gives 0 to n - 1. n must not be 0, as the remainder would then divide by zero.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    // Ids are added to both pools and not taken out when their layer or element is destroyed, so
    // later calls also use stale ids. A creator that throws adds nothing, since the exception
    // leaves before push_back.
    std::vector<double> layers = {1, 2}, elems;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 2^32 + 1 has the low word 1, so an id cut to 32 bits would reach layer 1 instead of naming
    // nothing.
    const double vals[] = {0,  1,     -1, 0.5, 3, 1e30, -1e30, nan, 4294967296.0 + 1, 2147483647.0, -2147483648.0,
                           16, 100000};
    const char* setters[] = {"layer_background_visible",
                             "layer_background_htiled",
                             "layer_background_vtiled",
                             "layer_background_xscale",
                             "layer_background_yscale",
                             "layer_background_stretch",
                             "layer_background_blend",
                             "layer_background_alpha",
                             "layer_background_index",
                             "layer_background_speed",
                             "layer_background_sprite",
                             "layer_background_change",
                             "layer_sprite_change",
                             "layer_sprite_index",
                             "layer_sprite_speed",
                             "layer_sprite_xscale",
                             "layer_sprite_yscale",
                             "layer_sprite_angle",
                             "layer_sprite_blend",
                             "layer_sprite_alpha",
                             "layer_sprite_x",
                             "layer_sprite_y",
                             "layer_tile_change",
                             "layer_tile_xscale",
                             "layer_tile_yscale",
                             "layer_tile_blend",
                             "layer_tile_alpha",
                             "layer_tile_x",
                             "layer_tile_y",
                             "layer_tile_visible",
                             "layer_x",
                             "layer_y",
                             "layer_hspeed",
                             "layer_vspeed",
                             "layer_shader",
                             "layer_depth",
                             "layer_set_visible",
                             "layer_element_move"};
    const char* getters[] = {"layer_background_get_visible",
                             "layer_background_get_sprite",
                             "layer_background_get_index",
                             "layer_background_get_blend",
                             "layer_sprite_get_sprite",
                             "layer_sprite_get_index",
                             "layer_sprite_get_blend",
                             "layer_tile_get_region",
                             "layer_tile_get_sprite",
                             "layer_get_element_layer",
                             "layer_get_element_type",
                             "layer_get_all_elements",
                             "layer_tile_exists",
                             "layer_instance_get_instance"};
    for (int k = 0; k < 3000; ++k) {
        // 13 is the length of vals and has to change with it: a larger number would read past the
        // array, a smaller one would leave the last values unused.
        auto V = [&] { return vals[pick(13)]; };
        auto L = [&] { return pick(5) == 0 ? V() : layers[pick(static_cast<int>(layers.size()))]; };
        // The empty test comes first because pick(0) is not allowed. Otherwise about one id in six
        // is an odd value instead of one from the pool.
        auto E = [&] { return elems.empty() || pick(6) == 0 ? V() : elems[pick(static_cast<int>(elems.size()))]; };
        try {
            // Setters own three of the fourteen cases, 6 to 8, so they come up more often than the
            // others; default is reached only by 13.
            switch (pick(14)) {
            case 0: layers.push_back(Check31Lay_Call("layer_create", {Num(V())})); break;
            case 1: Check31Lay_Call("layer_destroy", {Num(L())}); break;
            case 2:
                elems.push_back(Check31Lay_Call("layer_sprite_create",
                                                {Num(L()), Num(pick(300)), Num(pick(200)), Num(pick(3) - 1)}));
                break;
            case 3: elems.push_back(Check31Lay_Call("layer_background_create", {Num(L()), Num(pick(3) - 1)})); break;
            case 4:
                elems.push_back(
                    Check31Lay_Call("layer_tile_create", {Num(L()), Num(pick(300)), Num(pick(200)), Num(pick(3) - 1),
                                                          Num(V()), Num(V()), Num(V()), Num(V())}));
                break;
            // The id may belong to an element of another kind, such as a background handed to
            // layer_sprite_destroy.
            case 5: Check31Lay_Call(pick(2) ? "layer_sprite_destroy" : "layer_tile_destroy", {Num(E())}); break;
            case 6:
            case 7:
            case 8: {
                const char* s = setters[pick(sizeof setters / sizeof *setters)];
                // strncmp gives nonzero when the prefix differs, so this is true only for names
                // that match none of the four. "layer_x" differs from all and gets a layer id;
                // "layer_sprite_x" matches the first 12 characters, gives 0 and gets an element
                // id.
                const bool layerSetter = strncmp(s, "layer_sprite", 12) && strncmp(s, "layer_tile", 10) &&
                                         strncmp(s, "layer_background", 16) && strcmp(s, "layer_element_move");
                // layer_element_move takes an element and then its target layer, so its second
                // argument comes from L() where the other setters get a plain odd value.
                Check31Lay_Call(s, {Num(layerSetter ? L() : E()), Num(strcmp(s, "layer_element_move") ? V() : L())});
                break;
            }
            case 9: {
                RValue r = CallBuiltin(getters[pick(sizeof getters / sizeof *getters)], {Num(pick(2) ? E() : L())});
                // Some getters return an array, which the result holds until it is released.
                RValue_Release(&r);
                break;
            }
            case 10: Check31Lay_Call("layer_tile_region", {Num(E()), Num(V()), Num(V()), Num(V()), Num(V())}); break;
            case 11:
                Check31Lay_Call("instance_create_depth", {Num(pick(300)), Num(pick(200)), Num(V()), Num(pick(2))});
                break;
            case 12: Step(1); break;
            default: Check31Lay_Call("layer_force_draw_depth", {Num(pick(2)), Num(V())}); break;
            }
        } catch (const ZBTXSException&) {
        }
        // This runs after the catch, so a call that stopped halfway with a script error must also
        // leave the lists whole.
        const std::string bad = Ck39LelOdd_Check();
        // Stops at the first disagreement, since later calls would only work on lists already
        // broken.
        ASSERT_EQ(bad, "") << "after call " << k;
    }
    // Once what the calls made is gone, a new instance is drawn where it is.
    Check31Lay_Call("layer_force_draw_depth", {Num(0), Num(0)});
    // These are the two objects the loop makes instances of.
    for (const double object : {0.0, 1.0}) Check31Lay_Call("instance_destroy", {Num(object)});
    std::vector<double> left;
    // The ids are gathered before anything is destroyed, because destroying inside this walk would
    // read m_next from a layer already gone. The room's own list is used since the layers pool
    // still holds stale ids.
    for (const CLayer* l = g_RunRoom->m_layers.first; l; l = l->m_next) left.push_back(l->m_id);
    for (const double l : left) Check31Lay_Call("layer_destroy", {Num(l)});
    Step(1);
    // The layers found above have been destroyed, so the room must find or make one at depth 0 for
    // this instance.
    Check31Lay_Call("instance_create_depth", {Num(40), Num(40), Num(0), Num(1)});
    Step(2);
    // Checked again because the clearing also edits the lists and maps, and the new instance must
    // have a layer and an element.
    EXPECT_EQ(Ck39LelOdd_Check(), "");
    // (44, 44) lies inside the square of object 1 placed at (40, 40), so green shows that it is
    // really drawn as well as listed.
    EXPECT_EQ(ScreenPixelAt(44, 44), kCheck31LayGreen);
}
}  // namespace Ck39LelOddArguments
