// Layer built-ins whose later argument converts through game code that
// destroys the layer named first and makes a new one (which may take the
// freed layer record): the call reports the layer missing, or stays silent
// where it always was, and leaves the new layer as it was made.
#include "LayerGame.h"
#include "VRoom7_Converting.h"

using namespace layertest;
using testval::Num;

namespace {

// What a layer shows from outside.
std::vector<double> VRoom7_LayerState(const CLayer* l)
{
    // Flattened to doubles so that one vector comparison covers the settings together with the
    // element list.
    std::vector<double> s = {l->m_x, l->m_y, l->m_hspeed, l->m_vspeed, double(l->m_shader), double(l->m_depth),
                             l->m_visible ? 1.0 : 0.0};
    // The ids go in list order, so an element added, removed or moved within the list changes the
    // result as well.
    for (const CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next) s.push_back(e->m_id);
    return s;
}

// The doomed layer's id is argument 0, and the argument at index c.at converts. The action swaps
// the layers and records the new one's state, which must read the same after the call.
TEST_F(LayerGame, LayerGoneWhileALaterArgumentIsReadIsNotWorkedOn)
{
    enum Gives { GIVES_THREE, GIVES_SPRITE_ID };
    const struct {
        const char* name;
        int32_t count;  // the arguments the call takes
        int32_t at;     // the one that converts
        Gives gives;
        const char* report;  // "" where the call is silent
        // Compared only when the call returns normally; a call that throws leaves no result to
        // check.
        double result;
    } cases[] = {
        {"layer_x", 2, 1, GIVES_THREE, "", -1},
        {"layer_y", 2, 1, GIVES_THREE, "", -1},
        {"layer_hspeed", 2, 1, GIVES_THREE, "", -1},
        {"layer_vspeed", 2, 1, GIVES_THREE, "", -1},
        {"layer_shader", 2, 1, GIVES_THREE, "", -1},
        {"layer_depth", 2, 1, GIVES_THREE, "layer_depth() - can't find specified layer", -1},
        {"layer_has_instance", 2, 1, GIVES_THREE, "could not find specified layer in current room", 0},
        {"layer_add_instance", 2, 1, GIVES_THREE, "could not find specified layer in current room", -1},
        {"layer_sprite_exists", 2, 1, GIVES_SPRITE_ID, "", 0},
        {"layer_background_exists", 2, 1, GIVES_SPRITE_ID, "", 0},
        {"layer_tile_exists", 2, 1, GIVES_SPRITE_ID, "", 0},
        {"layer_tilemap_exists", 2, 1, GIVES_SPRITE_ID, "layer_tilemap_exists() - specified tilemap not found", 0},
        {"layer_sprite_get_id", 2, 1, GIVES_THREE, "", -1},
        {"layer_sprite_create", 4, 3, GIVES_THREE, "could not find specified layer in current room", -1},
        {"layer_background_create", 2, 1, GIVES_THREE, "could not find specified layer in current room", -1},
        {"layer_tile_create", 8, 3, GIVES_THREE, "could not find specified layer in current room", -1},
        {"layer_tilemap_create", 6, 4, GIVES_THREE, "could not find specified layer in current room", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t doomed = int32_t(Real("layer_create", {Num(10), testval::Str("doomed")}));
        int32_t fresh = -1;
        std::vector<double> freshState;
        auto action = [&, gives = c.gives] {
            Call("layer_destroy", {Num(doomed)});
            fresh = int32_t(Real("layer_create", {Num(77)}));
            CLayer* l = Room_FindLayer(room, fresh);
            // A failed ASSERT here leaves only the lambda, not the test. The test body therefore
            // looks the layer up again after the call.
            ASSERT_NE(l, nullptr);
            // Gives the new layer an element to be found, so that a search wrongly made there
            // could succeed and show up in the result.
            Layer_AddNewElement(room, l, Layer_AllocSpriteElement(), true);
            // layer_sprite_get_id searches by name. With this name on the new layer, its expected
            // -1 shows that the new layer was not searched.
            l->m_elementsHead->m_name = "x";  // what toString gives
            freshState = VRoom7_LayerState(l);
            // The element's id is not known until the action runs, so the conversion's value is
            // filled in here, while the conversion is under way.
            if (gives == GIVES_SPRITE_ID) vroom7::TheConversion().value = l->m_elementsHead->m_id;
        };
        std::vector<RValue> args;
        // For layer_tilemap_create (count 6, at 4) this ends as doomed, 1, 1, 1, the converting
        // value, 1.
        for (int32_t k = 0; k < c.count; ++k) args.push_back(Num(k == 0 ? doomed : 1));
        RValue_Release(&args[size_t(c.at)]);
        args[size_t(c.at)] = vroom7::Converting(action);
        capture.error.Clear();
        RValue r;
        const std::string thrown = ReportOf([&] { r = Call(c.name, args); });
        const std::string report = thrown + Errors();
        if (*c.report) EXPECT_NE(report.find(c.report), std::string::npos) << report;
        else EXPECT_EQ(report, "");
        if (thrown.empty()) {
            const uint32_t k = r.kind & KIND_MASK;
            // A reference keeps its index in the low 32 bits, so 0xFFFFFFFF there reads as -1 once
            // cast to int32_t. Other results are read as plain numbers.
            const double got = k == VALUE_REF ? double(int32_t(r.bits & 0xFFFFFFFFu)) : r.val;
            EXPECT_EQ(got, c.result);
        }
        RValue_Release(&r);
        ASSERT_NE(fresh, -1) << "the conversion ran";
        const CLayer* l = Room_FindLayer(room, fresh);
        ASSERT_NE(l, nullptr);
        // freshState was taken after the element was added, so a difference can only come from
        // what ran after the action.
        EXPECT_EQ(VRoom7_LayerState(l), freshState) << "the new layer was worked on";
        Call("layer_destroy", {Num(fresh)});
    }
}

}  // namespace
