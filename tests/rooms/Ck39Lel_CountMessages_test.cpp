// A layer built-in called with fewer arguments than it takes reports the
// text its own body reports for a wrong count: a shared body's text, a
// message of its own wording, a name in double quotes.
#include <string>

#include "../core/ValueTest.h"
#include "LayerGame.h"

namespace Ck39LelCountMessages {

using namespace layertest;
using testval::Num;

// Adds nothing to LayerGame; it gives these tests a suite name of their own, since TEST_F takes
// the suite's name from the fixture class.
struct Ck39LelCountMessages : LayerGame {};

TEST_F(Ck39LelCountMessages, TooFewArgumentsReportTheBodysOwnText)
{
    // The expected text is spelled out per row because it can't be built from the name:
    // layer_background_change is to report under layer_background_sprite, and the two tile rows
    // keep the double quotes as part of the text.
    const struct {
        const char* name;
        int32_t given;
        const char* report;
    } rows[] = {
        {"layer_background_sprite", 1, "layer_background_sprite() - wrong number of arguments"},
        {"layer_background_change", 1, "layer_background_sprite() - wrong number of arguments"},
        {"layer_tile_x", 1, "\"layer_tile_x\"() - wrong number of arguments"},
        {"layer_tile_get_visible", 0, "\"layer_tile_get_visible\"() - wrong number of arguments"},
        {"layer_tile_region", 2, "layer_tile_region() - wrong number of arguments"},
        {"layer_tile_exists", 0, "layer_tile_exists() - takes one or two parameters"},
        {"layer_get_all_elements", 0, "layer_get_all_elements() - takes one argument"},
        {"layer_get_name", 0, "layer_get_name() - takes a layer name or ID"},
        {"layer_depth", 1, "layer_depth() - wrong number of parameters"},
        {"layer_element_move", 1, "layer_element_move() - takes two parameters"},
        {"layer_get_element_layer", 0, "layer_get_element_layer() - takes a single parameter"},
        {"layer_get_element_type", 0, "layer_get_element_type() - takes a single parameter"},
        {"layer_force_draw_depth", 1, "layer_force_draw_depth() - takes two parameters"},
        {"layer_get_id_at_depth", 0, "layer_get_id_at_depth() - takes a single argument"},
        {"layer_create", 0, "layer_create() - must have at least 1 argument"},
        {"layer_destroy_instances", 0, "layer_destroy_instances() - takes one argument"},
    };
    for (const auto& row : rows) {
        // All rows share one expectation below, so the trace tells which built-in a failure
        // belongs to.
        SCOPED_TRACE(row.name);
        std::vector<RValue> args;
        // Only the count matters, so each argument is a plain 0: given 2 makes {0, 0}, given 0
        // leaves the list empty.
        for (int32_t k = 0; k < row.given; ++k) args.push_back(Num(0));
        const std::string report = ReportOf([&] { Call(row.name, args); });
        // A substring search, so other text may stand around the message; a mismatch doesn't stop
        // the rows after it.
        EXPECT_NE(report.find(row.report), std::string::npos) << report;
    }
}

}  // namespace Ck39LelCountMessages
