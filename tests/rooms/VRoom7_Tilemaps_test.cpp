// Tilemap built-ins whose later argument converts through game code that
// destroys the tilemap named first and makes a new one on its layer (which
// may take the freed element record): the call reports the map missing, or
// stays silent where it always was, and leaves the new map as it was made.
#include "LayerGame.h"
#include "VRoom7_Converting.h"
#include "rooms/Background.h"
#include "rooms/Tilemap.h"

using namespace layertest;
using testval::Num;

namespace {

// Checks tilemap built-ins whose map is destroyed and replaced while an argument is being
// converted. The fixture sets up a small tile set, a layer and a draw hook that records map ids
// here. A row calls MakeMap for the doomed map, and its converting argument destroys that map,
// makes another and stores its State. Afterwards the report, the result, the new map's State and
// this record must show that nothing was done to the new map.
std::vector<int32_t> s_vroom7Drawn;  // the maps the draw hook was handed

struct VRoom7Tilemaps : LayerGame {
    int32_t tileset = -1;
    int32_t layer = -1;
    void SetUp() override
    {
        LayerGame::SetUp();
        Background_InitAll();
        // No delete follows, as the tile set is handed to Background_Add. Its count of 3 makes 0
        // to 2 the tile indices, so the tile 2 used in the test is the last one.
        auto* b = new CBackground();
        b->m_tileWidth = 8;
        b->m_tileHeight = 4;
        b->m_columns = 3;
        b->m_framesPerTile = 1;
        b->m_tileCount = 3;
        tileset = Background_Add(b, "tiles");
        layer = int32_t(Real("layer_create", {Num(0), testval::Str("T")}));
        g_TilemapGlobalMask = 0x7FFFFFFF;
        s_vroom7Drawn.clear();
        g_TilemapDrawHooks.drawTilemap = [](CLayerTilemapElement* m, float, float, float) {
            s_vroom7Drawn.push_back(m->m_id);
        };
    }
    void TearDown() override
    {
        // The hooks are global, so the recording one is taken out here or it would stay in place
        // for later tests.
        g_TilemapDrawHooks = TilemapDrawHooks{};
        // The maps go with their layers while the tile set they were made with is still in the
        // table; only then is the table reset.
        Room_FreeLayers(room);
        Background_InitAll();
        LayerGame::TearDown();
    }
    int32_t MakeMap()
    {
        RValue r = Call("layer_tilemap_create", {Num(layer), Num(0), Num(0), Num(tileset), Num(3), Num(2)});
        // The id is the low half of the returned reference, so r.val would not give it.
        const int32_t id = int32_t(r.bits & 0xFFFFFFFFu);
        RValue_Release(&r);
        return id;
    }
    // What a map shows from outside: place, tile set, size, mask, cells.
    std::vector<double> State(int32_t id)
    {
        std::vector<double> s;
        for (const char* g : {"tilemap_get_x", "tilemap_get_y", "tilemap_get_tileset", "tilemap_get_width",
                              "tilemap_get_height", "tilemap_get_mask"})
            s.push_back(Real(g, {Num(id)}));
        // The bounds repeat the 3 by 2 size given in MakeMap and must change with it. After six
        // settings the cells follow row by row: cell (0, 0) is at index 6 and cell (2, 1) at index
        // 11.
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x) s.push_back(Real("tilemap_get", {Num(id), Num(x), Num(y)}));
        return s;
    }
};

TEST_F(VRoom7Tilemaps, TilemapGoneWhileALaterArgumentIsReadIsNotWorkedOn)
{
    const struct {
        const char* name;
        std::vector<double> args;  // after the map; the one at `at` converts
        // Counts from the map as argument 0, so 1 is the first entry of args. tilemap_set_at_pixel
        // has two rows that differ here, which is why the trace prints it.
        int32_t at;
        double value;        // what the conversion gives
        const char* report;  // "" where the call is silent
    } cases[] = {
        {"tilemap_tileset", {1}, 1, 5, ""},
        {"tilemap_x", {1}, 1, 3, ""},
        {"tilemap_y", {1}, 1, 3, ""},
        {"tilemap_set_width", {1}, 1, 5, ""},
        {"tilemap_set_height", {1}, 1, 5, ""},
        {"tilemap_set_mask", {1}, 1, 3, "tilemap_set_mask() - couldn't find specified tilemap"},
        {"tilemap_clear", {1}, 1, 1, ""},
        {"tilemap_get", {0, 0}, 1, 0, "tilemap_get() - couldn't find specified tilemap"},
        {"tilemap_set", {1, 0, 0}, 2, 0, "tilemap_set() - couldn't find specified tilemap"},
        {"tilemap_set_at_pixel", {1, 1, 1}, 2, 1, "tilemap_set_at_pixel() - couldn't find specified tilemap"},
        {"tilemap_set_at_pixel", {1, 1, 1}, 1, 1, "tilemap_set_at_pixel() - couldn't find specified tilemap"},
        {"tilemap_get_at_pixel", {1, 1}, 1, 1, "tilemap_get_at_pixel() - couldn't find specified tilemap"},
        {"tilemap_get_cell_x_at_pixel", {1, 1}, 1, 1,
         "tilemap_get_cell_x_at_pixel() - couldn't find specified tilemap"},
        {"tilemap_get_cell_y_at_pixel", {1, 1}, 1, 1,
         "tilemap_get_cell_y_at_pixel() - couldn't find specified tilemap"},
        {"draw_tilemap", {1, 1}, 1, 1, "draw_tilemap() - couldn't find specified tilemap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " converting argument " << c.at);
        const int32_t doomed = MakeMap();
        // Marks cell (0, 0) of the doomed map with tile 2. A tilemap_get that still read the old
        // map would give 2, and so would tilemap_get_at_pixel, since pixel (1, 1) lies in that
        // cell with 8 by 4 tiles. Both would fail the check for a result of at most 0.
        Call("tilemap_set", {Num(doomed), Num(2), Num(0), Num(0)});
        int32_t fresh = -1;
        std::vector<double> freshState;
        auto action = [&] {
            Call("layer_tilemap_destroy", {Num(doomed)});
            fresh = MakeMap();
            freshState = State(fresh);
        };
        std::vector<RValue> args;
        args.push_back(Num(doomed));
        for (double a : c.args) args.push_back(Num(a));
        RValue_Release(&args[size_t(c.at)]);
        args[size_t(c.at)] = vroom7::Converting(action, c.value);
        s_vroom7Drawn.clear();
        capture.error.Clear();
        RValue r;
        const std::string thrown = ReportOf([&] { r = Call(c.name, args); });
        const std::string report = thrown + Errors();
        if (*c.report) EXPECT_NE(report.find(c.report), std::string::npos) << report;
        else EXPECT_EQ(report, "");
        // The built-ins differ in what they give on failure, so undefined, 0 and negative numbers
        // pass, and a positive number counts as work done.
        if (thrown.empty() && (r.kind & KIND_MASK) != VALUE_UNDEFINED) {
            EXPECT_LE(r.val, 0) << "the call did something";
        }
        RValue_Release(&r);
        ASSERT_NE(fresh, -1) << "the conversion ran";
        EXPECT_EQ(State(fresh), freshState) << "the new map was worked on";
        // Drawing leaves no trace in State, so draw_tilemap needs this check of its own.
        EXPECT_TRUE(s_vroom7Drawn.empty());
        Call("layer_tilemap_destroy", {Num(fresh)});
    }
}

}  // namespace
