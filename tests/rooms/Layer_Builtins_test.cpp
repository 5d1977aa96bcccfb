// The layer built-ins and the layer instance built-ins through the built-in
// table: registration order and counts, ids and names of made layers, name
// and id arguments, depth moves, element queries and moves, the forced
// depth, the target room, wrong counts, and instances on layers.
#include "LayerGame.h"
#include "core/Builtin_Names.h"
#include "core/GC.h"
#include "objects/Command_Instance.h"

using namespace layertest;
using testval::Bool;
using testval::Num;
using testval::Str;

namespace {

TEST_F(LayerGame, TableHoldsTheLayerBuiltinsInTheirOrderWithTheirCounts)
{
    const struct {
        const char* name;
        int32_t argc;
    } rows[] = {{"layer_get_id", 1},           {"layer_get_id_at_depth", 1},   {"layer_get_depth", 1},
                {"layer_create", 1},           {"layer_destroy", 1},           {"layer_destroy_instances", 1},
                {"layer_add_instance", 2},     {"layer_has_instance", 2},      {"layer_set_visible", 2},
                {"layer_get_visible", 1},      {"layer_exists", 1},            {"layer_x", 2},
                {"layer_y", 2},                {"layer_get_x", 1},             {"layer_get_y", 1},
                {"layer_hspeed", 2},           {"layer_vspeed", 2},            {"layer_get_hspeed", 1},
                {"layer_get_vspeed", 1},       {"layer_script_begin", 2},      {"layer_script_end", 2},
                {"layer_shader", 2},           {"layer_get_script_begin", 1},  {"layer_get_script_end", 1},
                {"layer_get_shader", 1},       {"layer_set_target_room", 1},   {"layer_get_target_room", 0},
                {"layer_reset_target_room", 0}, {"layer_get_all", 0},          {"layer_get_all_elements", 1},
                {"layer_get_name", 1},         {"layer_depth", 2},             {"layer_get_element_layer", 1},
                {"layer_get_element_type", 1}, {"layer_element_move", 2},      {"layer_force_draw_depth", 2},
                {"layer_is_draw_depth_forced", 0}, {"layer_get_forced_depth", 0}, {"instance_activate_layer", 1},
                {"instance_deactivate_layer", 1}, {"layer_instance_get_instance", 1}};
    int32_t previous = -1;
    for (const auto& row : rows) {
        const int32_t index = Function_FindBuiltin(row.name);
        ASSERT_GE(index, 0) << row.name;
        EXPECT_GT(index, previous) << row.name << " follows the list's order";
        EXPECT_EQ(g_BuiltinFunctions[index].argc, row.argc) << row.name;
        previous = index;
    }
    // The area ends with all 184 layer names, the element and tilemap ones among them.
    const BuiltinArea& zabro = g_BuiltinAreas[BUILTIN_AREA_ZABRO];
    ASSERT_GE(zabro.count, 184);
    const char* const* layerNames = zabro.names + zabro.count - 184;
    EXPECT_STREQ(layerNames[0], "layer_get_id");
    EXPECT_STREQ(layerNames[183], "sequence_instance_exists");
    EXPECT_STREQ(layerNames[156], "layer_instance_get_instance");
}

TEST_F(LayerGame, CreatedLayersTheirIdsNamesAndLookups)
{
    g_LastDataLayerId = 12;
    EXPECT_EQ(Real("layer_create", {Num(100)}), 13);
    EXPECT_EQ(Real("layer_create", {Num(100), Str("5"), Num(0)}), 14);
    EXPECT_EQ(Real("layer_create", {Num(50), Str("Back")}), 15);
    RValue name = Call("layer_get_name", {Num(13)});
    EXPECT_STREQ(RValue_GetText(&name), "_layer_d");
    RValue_Release(&name);
    // layer_get_id reads its argument as text: 5 finds the layer named "5".
    EXPECT_EQ(Real("layer_get_id", {Num(5)}), 14);
    EXPECT_EQ(Real("layer_get_id", {Str("back")}), 15);
    EXPECT_EQ(Real("layer_get_id", {Str("none")}), -1);
    EXPECT_EQ(Real("layer_get_depth", {Str("BACK")}), 50);
    EXPECT_EQ(Real("layer_get_depth", {Num(99)}), -1);
    EXPECT_EQ(Errors(), "layer_get_depth() - layer not found in current room\n");
    EXPECT_EQ(Real("layer_get_name", {Num(99)}), -1);

    // Dynamic layers are left out of the id lists.
    Layer_CreateAtDepth(room, 7);
    EXPECT_EQ(Array("layer_get_id_at_depth", {Num(7)}), (std::vector<double>{-1}));
    EXPECT_EQ(Array("layer_get_id_at_depth", {Num(100)}), (std::vector<double>{13, 14}));
    EXPECT_EQ(Array("layer_get_all", {}), (std::vector<double>{15, 13, 14}));

    // Setters and getters on a layer by name or id; a missing one is silent.
    Real("layer_vspeed", {Str("Back"), Num(0.8)});
    Real("layer_x", {Num(15), Num(-3)});
    EXPECT_FLOAT_EQ(static_cast<float>(Real("layer_get_vspeed", {Num(15)})), 0.8f);
    EXPECT_EQ(Real("layer_get_x", {Str("back")}), -3);
    EXPECT_EQ(Real("layer_get_y", {Num(99)}), 0);
    Real("layer_set_visible", {Num(15), Bool(0)});
    EXPECT_EQ(Real("layer_get_visible", {Num(15)}), 0);
    EXPECT_EQ(Real("layer_exists", {Str("Back")}), 1);
    Real("layer_destroy", {Str("Back")});
    EXPECT_EQ(Real("layer_exists", {Num(15)}), 0);
}

TEST_F(LayerGame, DepthMovesElementsAndForcedDepth)
{
    const int32_t a = static_cast<int32_t>(Real("layer_create", {Num(10), Str("A")}));
    const int32_t b = static_cast<int32_t>(Real("layer_create", {Num(20), Str("B")}));
    CInstance* i = Command_Create(0, 0, 0, 0, nullptr, nullptr, a);
    g_DepthChangeList.Clear();
    Real("layer_depth", {Num(a), Num(10)});
    EXPECT_EQ(g_DepthChangeList.Count(), 0) << "its own depth queues nothing";
    Real("layer_depth", {Num(a), Num(30)});
    EXPECT_EQ(Depths(), (std::vector<int32_t>{20, 30}));
    EXPECT_EQ(i->m_depth, 30);
    EXPECT_EQ(g_DepthChangeList.Count(), 1);
    UpdateActiveLists();
    EXPECT_EQ(i->m_layerId, a) << "the instance stays with its layer";

    // Elements: type, layer, move (the target always an id).
    CLayerSequenceElement* seq = Layer_AllocSequenceElement();
    const int32_t seqId = Layer_AddNewElement(room, Room_FindLayer(room, a), seq, false);
    EXPECT_EQ(Real("layer_get_element_type", {Num(seqId)}), 8);
    EXPECT_EQ(Real("layer_get_element_layer", {Num(seqId)}), a);
    Real("layer_element_move", {Num(seqId), Num(a)});
    EXPECT_EQ(Errors(), "");
    // The target is read as a number: a name is reported and matches no layer.
    EXPECT_NE(ReportOf([&] { Call("layer_element_move", {Num(seqId), Str("B")}); }), "");
    EXPECT_EQ(seq->m_layer->m_id, a);
    Real("layer_element_move", {Num(seqId), Num(b)});
    EXPECT_EQ(seq->m_layer->m_id, b);
    const int32_t element = ElementOf(room, i);
    Real("layer_element_move", {Num(element), Num(b)});
    EXPECT_EQ(i->m_layerId, b);
    EXPECT_EQ(i->m_depth, 30) << "a move keeps the depth";
    EXPECT_EQ(Array("layer_get_all_elements", {Num(b)}), (std::vector<double>{double(element), double(seqId)}));
    EXPECT_EQ(Real("layer_instance_get_instance", {Num(seqId)}), -4);

    Real("layer_force_draw_depth", {Bool(1), Num(20000)});
    EXPECT_EQ(Real("layer_get_forced_depth", {}), 16000);
    EXPECT_EQ(Real("layer_is_draw_depth_forced", {}), 1);
    Real("layer_force_draw_depth", {Bool(1), Num(-20000)});
    EXPECT_EQ(Real("layer_get_forced_depth", {}), -16000);

    // A target room index that names no room leaves the running room in use.
    Real("layer_set_target_room", {Num(42)});
    EXPECT_EQ(Real("layer_get_target_room", {}), 42);
    EXPECT_EQ(Real("layer_get_depth", {Num(b)}), 20);
    Real("layer_reset_target_room", {});
    EXPECT_EQ(Real("layer_get_target_room", {}), -1);
}

TEST_F(LayerGame, WrongCountsAreReported)
{
    const struct {
        const char* name;
        std::vector<double> args;
        const char* report;
    } cases[] = {
        // Rows with a count message of their own get fewer arguments too.
        {"layer_get_all", {1}, "layer_get_all() - doesn't take any arguments"},
        {"layer_depth", {1, 2, 3}, "layer_depth() - wrong number of parameters"},
        {"layer_element_move", {1, 2, 3}, "layer_element_move() - takes two parameters"},
        {"layer_get_name", {1, 2}, "layer_get_name() - takes a layer name or ID"},
        {"layer_destroy_instances", {1, 2}, "layer_destroy_instances() - takes one argument"},
        {"layer_add_instance", {1, 2, 3}, "layer_add_instance() - wrong number of arguments"},
        {"layer_get_id_at_depth", {1, 2}, "layer_get_id_at_depth() - takes a single argument"},
        {"layer_depth", {1}, "layer_depth() - wrong number of parameters"},
        {"layer_get_name", {}, "layer_get_name() - takes a layer name or ID"},
        {"layer_element_move", {1}, "layer_element_move() - takes two parameters"},
        {"layer_create", {}, "layer_create() - must have at least 1 argument"},
        {"tilemap_set", {1, 2}, "tilemap_set() - wrong number of arguments\n"},
        {"tile_get_index", {}, "tilemap_tile_get_index() - wrong number of arguments"},
        {"layer_tile_alpha", {1}, "\"layer_tile_alpha\"() - wrong number of arguments"},
        // Rows without one: the table's message.
        {"layer_tile_region", {1}, "layer_tile_region() - wrong number of arguments"},
    };
    for (const auto& c : cases) {
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(Num(d));
        const std::string got = ReportOf([&] { Call(c.name, args); });
        EXPECT_NE(got.find(c.report), std::string::npos) << c.name << ": " << got;
    }
}

TEST_F(LayerGame, InstancesOnLayers)
{
    const int32_t main = static_cast<int32_t>(Real("layer_create", {Num(0), Str("Main")}));
    const int32_t other = static_cast<int32_t>(Real("layer_create", {Num(5), Str("Other")}));
    CInstance* a = Command_Create(1, 0, 0, 0, nullptr, nullptr, main);  // a child of object 0
    CInstance* b = Command_Create(2, 0, 0, 0, nullptr, nullptr, main);
    CLayerBackgroundElement* bg = Layer_AllocBackgroundElement();
    bg->m_data = new CLayerBackgroundData();
    Layer_AddNewElement(room, Room_FindLayer(room, main), bg, true);

    // layer_add_instance onto the same layer puts it back under a new element id.
    const int32_t before = ElementOf(room, a);
    Real("layer_add_instance", {Num(main), Num(a->m_id)});
    EXPECT_NE(ElementOf(room, a), before);
    EXPECT_EQ(a->m_layerId, main);
    EXPECT_NE(ReportOf([&] { Call("layer_add_instance", {Str("nowhere"), Num(a->m_id)}); }).find("could not find"),
              std::string::npos);

    EXPECT_EQ(Real("layer_has_instance", {Num(main), Num(0)}), 1) << "a child of the object";
    EXPECT_EQ(Real("layer_has_instance", {Num(other), Num(0)}), 0);
    EXPECT_EQ(Real("layer_has_instance", {Num(main), Num(a->m_id)}), 1);
    RValue ref = Call("layer_instance_get_instance", {Num(ElementOf(room, b))});
    EXPECT_EQ(ref.kind & KIND_MASK, VALUE_REF);
    EXPECT_EQ(static_cast<int32_t>(ref.v64 & 0xFFFFFFFF), b->m_id);

    // Deactivating stops at an instance already deactivated at the front.
    Real("instance_deactivate_layer", {Num(main)});
    UpdateActiveLists();
    EXPECT_TRUE(a->m_instanceFlags & INSTANCE_DEACTIVATED);
    EXPECT_TRUE(b->m_instanceFlags & INSTANCE_DEACTIVATED);
    EXPECT_EQ(Room_FindLayer(room, main)->m_elementsHead, bg) << "deactivated instances stand at the end";
    Real("instance_activate_layer", {Num(main)});
    UpdateActiveLists();
    EXPECT_FALSE(a->m_instanceFlags & INSTANCE_DEACTIVATED);

    // Destroying the layer's instances keeps its other elements.
    Real("layer_destroy_instances", {Num(main)});
    EXPECT_TRUE(a->m_instanceFlags & INSTANCE_DESTROYED);
    EXPECT_TRUE(b->m_instanceFlags & INSTANCE_DESTROYED);
    EXPECT_EQ(Room_FindLayer(room, main)->m_elementCount, 1);
    EXPECT_EQ(Room_FindLayer(room, main)->m_elementsHead, bg);
}

// A copy joins its source's layer; a source whose layer id names no layer
// puts its copy on a dynamic layer of its depth.
TEST_F(LayerGame, CopyJoinsTheSourcesLayer)
{
    const int32_t main = static_cast<int32_t>(Real("layer_create", {Num(0), Str("Main")}));
    const int32_t other = static_cast<int32_t>(Real("layer_create", {Num(5), Str("Other")}));
    CInstance* a = Command_Create(1, 3, 4, 0, nullptr, nullptr, other);
    ASSERT_EQ(a->m_layerId, other);

    RValue r = CallBuiltin("instance_copy", {Num(0)}, a);
    CInstance* c = Instance_FindById(static_cast<int32_t>(r.v64 & 0xFFFFFFFF));
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c, a);
    EXPECT_TRUE(c->m_instanceFlags & INSTANCE_ON_LAYER);
    EXPECT_EQ(c->m_layerId, other);
    EXPECT_EQ(c->m_depth, 5.0f);
    EXPECT_NE(ElementOf(room, c), -1);
    EXPECT_NE(ElementOf(room, c), ElementOf(room, a));
    EXPECT_EQ(Room_FindLayer(room, other)->m_elementCount, 2);
    EXPECT_EQ(Room_FindLayer(room, main)->m_elementCount, 0);
    EXPECT_EQ(Real("layer_has_instance", {Num(other), Num(c->m_id)}), 1);
    EXPECT_EQ(Errors(), "");

    // A layer id that names no layer: the copy goes by depth.
    Room_RemoveInstanceFromLayer(room, a);
    a->m_layerId = 9999;
    a->m_depth = 7.5f;
    r = CallBuiltin("instance_copy", {Num(0)}, a);
    CInstance* d = Instance_FindById(static_cast<int32_t>(r.v64 & 0xFFFFFFFF));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->m_instanceFlags & INSTANCE_ON_LAYER);
    const CLayer* dynamic = Room_FindLayer(room, d->m_layerId);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_TRUE(dynamic->m_dynamic);
    EXPECT_EQ(dynamic->m_depth, 7);
}

// Layer scripts run on one instance that nothing else refers to: a full
// collection between two layer scripts leaves it, with what a script set.
TEST_F(LayerGame, LayerScriptInstanceOutlivesACollection)
{
    ASSERT_TRUE(g_GCEnabled);
    Layer_EnsureScriptInstance();
    CInstance* host = g_LayerScriptInstance;
    ASSERT_NE(host, nullptr);
    host->AddReal("mark", 7, PROP_DEFAULT);
    GC_Collect();
    Layer_EnsureScriptInstance();
    EXPECT_EQ(g_LayerScriptInstance, host);
    const RValue* mark = host->FindValue("mark");
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->val, 7);
    Layer_DropScriptInstance();
    EXPECT_EQ(g_LayerScriptInstance, nullptr);
    GC_Collect();
}

}  // namespace
