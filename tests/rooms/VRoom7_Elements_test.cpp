// Element built-ins whose later argument converts through game code that
// destroys the element named first and makes a new one of its kind (which
// may take the freed element record): the new element is left as made.
#include "LayerGame.h"
#include "VRoom7_Converting.h"

using namespace layertest;
using testval::Num;

namespace {

// Runs a table of element setters, plus layer_element_move, against an element that vanishes in
// the middle of the call. For a row, make() builds the element, and argument 1 is a converting
// value whose action destroys it, builds a replacement and notes what the getter says of it. The
// call then resumes with a stale id. Reading the replacement through the same getter must give the
// noted value again. The action and the loop body share doomed, fresh and freshLook by reference.
enum VRoom7Kind { VROOM7_SPRITE, VROOM7_BACKGROUND, VROOM7_TILE };

TEST_F(LayerGame, ElementGoneWhileALaterArgumentIsReadIsNotWorkedOn)
{
    const int32_t layer = int32_t(Real("layer_create", {Num(10), testval::Str("E")}));
    // Serves only the layer_element_move row: were the new element moved, its layer would read as
    // this one and no longer as the first.
    const int32_t other = int32_t(Real("layer_create", {Num(20), testval::Str("F")}));
    const struct {
        const char* name;
        const char* getter;  // what shows the change on the new element
        VRoom7Kind kind;
        int32_t count;
        // Has to differ from what a new element already shows, or a stray write would go unseen.
        // make() passes only 0, 1 and 4 besides the layer, so 3 stands out as a sprite or
        // position.
        double value;        // what the conversion gives
        const char* report;  // "" where the call is silent
    } cases[] = {
        {"layer_sprite_change", "layer_sprite_get_sprite", VROOM7_SPRITE, 2, 3, ""},
        {"layer_sprite_index", "layer_sprite_get_index", VROOM7_SPRITE, 2, 3, ""},
        {"layer_sprite_speed", "layer_sprite_get_speed", VROOM7_SPRITE, 2, 3, ""},
        {"layer_sprite_xscale", "layer_sprite_get_xscale", VROOM7_SPRITE, 2, 3, ""},
        {"layer_sprite_yscale", "layer_sprite_get_yscale", VROOM7_SPRITE, 2, 3, ""},
        {"layer_sprite_angle", "layer_sprite_get_angle", VROOM7_SPRITE, 2, 3, ""},
        {"layer_sprite_blend", "layer_sprite_get_blend", VROOM7_SPRITE, 2, 3, ""},
        {"layer_sprite_alpha", "layer_sprite_get_alpha", VROOM7_SPRITE, 2, 3, ""},
        {"layer_sprite_x", "layer_sprite_get_x", VROOM7_SPRITE, 2, 3, ""},
        {"layer_sprite_y", "layer_sprite_get_y", VROOM7_SPRITE, 2, 3, ""},
        {"layer_background_sprite", "layer_background_get_sprite", VROOM7_BACKGROUND, 2, 3, ""},
        {"layer_background_change", "layer_background_get_sprite", VROOM7_BACKGROUND, 2, 3, ""},
        {"layer_background_xscale", "layer_background_get_xscale", VROOM7_BACKGROUND, 2, 3, ""},
        {"layer_background_yscale", "layer_background_get_yscale", VROOM7_BACKGROUND, 2, 3, ""},
        {"layer_background_blend", "layer_background_get_blend", VROOM7_BACKGROUND, 2, 3, ""},
        {"layer_background_alpha", "layer_background_get_alpha", VROOM7_BACKGROUND, 2, 3, ""},
        {"layer_background_speed", "layer_background_get_speed", VROOM7_BACKGROUND, 2, 3, ""},
        {"layer_background_index", "layer_background_get_index", VROOM7_BACKGROUND, 2, 3, ""},
        {"layer_tile_change", "layer_tile_get_sprite", VROOM7_TILE, 2, 3, ""},
        {"layer_tile_xscale", "layer_tile_get_xscale", VROOM7_TILE, 2, 3, ""},
        {"layer_tile_yscale", "layer_tile_get_yscale", VROOM7_TILE, 2, 3, ""},
        {"layer_tile_blend", "layer_tile_get_blend", VROOM7_TILE, 2, 3, ""},
        {"layer_tile_alpha", "layer_tile_get_alpha", VROOM7_TILE, 2, 3, ""},
        {"layer_tile_x", "layer_tile_get_x", VROOM7_TILE, 2, 3, ""},
        {"layer_tile_y", "layer_tile_get_y", VROOM7_TILE, 2, 3, ""},
        {"layer_tile_visible", "layer_tile_get_visible", VROOM7_TILE, 2, 0, ""},
        {"layer_tile_region", "layer_tile_get_region", VROOM7_TILE, 5, 3, ""},
        {"layer_element_move", "layer_get_element_layer", VROOM7_SPRITE, 2, double(other),
         "layer_element_move() - can't find specified element"},
    };
    const auto make = [&](VRoom7Kind kind) {
        switch (kind) {
        case VROOM7_SPRITE: return int32_t(Real("layer_sprite_create", {Num(layer), Num(0), Num(0), Num(1)}));
        case VROOM7_BACKGROUND: return int32_t(Real("layer_background_create", {Num(layer), Num(1)}));
        case VROOM7_TILE:
            return int32_t(Real("layer_tile_create",
                                {Num(layer), Num(0), Num(0), Num(1), Num(0), Num(0), Num(4), Num(4)}));
        }
        return -1;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t doomed = make(c.kind);
        ASSERT_GE(doomed, 0);
        int32_t fresh = -1;
        std::vector<double> freshLook;
        // Runs inside the tested Call, when argument 1 is converted. The locals it refers to are
        // declared before args, so they outlive the converting value.
        auto action = [&, kind = c.kind, getter = c.getter] {
            Call("layer_sprite_destroy", {Num(doomed)});
            fresh = make(kind);
            freshLook = Array(getter, {Num(fresh)});
            // An empty vector is taken to mean that the getter gives a plain number, which Real
            // then reads. layer_tile_get_region is the getter that needs the array form.
            if (freshLook.empty()) freshLook = {Real(getter, {Num(fresh)})};
        };
        std::vector<RValue> args;
        args.push_back(Num(doomed));
        for (int32_t k = 1; k < c.count; ++k) args.push_back(Num(1));
        RValue_Release(&args[1]);
        // Takes over the slot just released. For layer_tile_region, with count 5, the arguments
        // become doomed, the converting value, 1, 1, 1.
        args[1] = vroom7::Converting(action, c.value);
        capture.error.Clear();
        const std::string thrown = ReportOf([&] { Call(c.name, args); });
        // A built-in may report by throwing or by writing to the console, so both texts are joined
        // before the check.
        const std::string report = thrown + Errors();
        if (*c.report) EXPECT_NE(report.find(c.report), std::string::npos) << report;
        else EXPECT_EQ(report, "");
        // Without this a row whose argument was never converted would prove nothing, and the reads
        // below would use id -1.
        ASSERT_NE(fresh, -1) << "the conversion ran";
        std::vector<double> look = Array(c.getter, {Num(fresh)});
        if (look.empty()) look = {Real(c.getter, {Num(fresh)})};
        EXPECT_EQ(look, freshLook) << "the new element was worked on";
        Call("layer_sprite_destroy", {Num(fresh)});
    }
}

}  // namespace
