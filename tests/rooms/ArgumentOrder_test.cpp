// The tile drawing built-ins read their arguments in the order the script
// gives them: with two arguments of a wrong kind, the report names the first.
#include "LayerGame.h"
#include "rooms/Background.h"
#include "rooms/Tilemap.h"

using namespace layertest;
using testval::Num;
using testval::Str;

namespace {

// One tile of 8 x 4 pixels, one frame.
const uint32_t kArgOrderFrames[1] = {0};

struct TileArgumentOrder : LayerGame {
    void SetUp() override
    {
        LayerGame::SetUp();
        Background_InitAll();
        auto* b = new CBackground();
        b->m_tileWidth = 8;
        b->m_tileHeight = 4;
        b->m_columns = 1;
        b->m_framesPerTile = 1;
        b->m_tileCount = 1;
        b->m_frameTable = reinterpret_cast<const uint8_t*>(kArgOrderFrames);
        tileset = Background_Add(b, "tiles");
        Layer_Create(room, 0, "Tiles");
        // The arguments are read only when there is a drawing to hand them to.
        g_TilemapDrawHooks.drawTile = [](CBackground*, uint32_t, uint32_t, float, float, float) {};
        g_TilemapDrawHooks.drawTilemap = [](CLayerTilemapElement*, float, float, float) {};
    }
    void TearDown() override
    {
        g_TilemapDrawHooks = TilemapDrawHooks{};
        Room_FreeLayers(room);
        Background_InitAll();
        LayerGame::TearDown();
    }
    int32_t tileset = -1;
};

}  // namespace

TEST_F(TileArgumentOrder, TheFirstBadArgumentIsReported)
{
    RValue made = CallBuiltin("layer_tilemap_create", {Str("Tiles"), Num(0), Num(0), Num(tileset), Num(2), Num(2)});
    ASSERT_EQ(made.kind & KIND_MASK, static_cast<uint32_t>(VALUE_REF));
    const double map = static_cast<double>(made.bits & 0xFFFFFFFFu);
    RValue_Release(&made);
    // The valid arguments that lead to the two bad ones, which come last.
    struct Case {
        const char* name;
        std::vector<double> lead;
    };
    const Case cases[] = {
        {"draw_tile", {double(tileset), 0, 0}},
        {"draw_tilemap", {map}},
    };
    for (const Case& c : cases) {
        const std::string report = ReportedScriptError([&] {
            std::vector<RValue> args;
            for (double v : c.lead) args.push_back(Num(v));
            args.push_back(Str("first"));
            args.push_back(Str("second"));
            RValue r = CallBuiltin(c.name, std::move(args));
            RValue_Release(&r);
        });
        const std::string expected =
            std::string(c.name) + " argument " + std::to_string(c.lead.size() + 1) + " incorrect type (string)";
        EXPECT_EQ(report.rfind(expected, 0), 0u) << report;
    }
}
