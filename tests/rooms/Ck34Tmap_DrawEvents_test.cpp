// draw_tilemap and draw_tile called from an instance's Draw event show
// through each of two views at the room place they are given (not where the
// map stands, on its hidden layer), draw_tile with its word's mirror bit and
// its frame; draw_tilemap from Draw GUI draws once at that window place.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "ScreenPixel.h"
#include "TestValues.h"
#include "TileSetPackGame.h"
#include "objects/Event_Dispatch.h"
#include "objects/Instance.h"

namespace {

using testval::Num;
using testval::Str;

const char* const kCk34TmapPObjects[] = {"painter"};
const EventRowKind kCk34TmapPEvents[] = {{EVENT_DRAW, DRAW_NORMAL}, {EVENT_DRAW, DRAW_GUI}};
std::vector<std::string>& Ck34TmapP_Rows()
{
    static std::vector<std::string> rows = EventRows_Names(kCk34TmapPObjects, kCk34TmapPEvents);
    return rows;
}
// The map the painter draws, and whether it draws in Draw (0) or Draw GUI (1).
double s_ck34TmapPMap = -1;
int32_t s_ck34TmapPMode = 0;
void Ck34TmapP_Event(CInstance* self, CInstance*)
{
    if (g_CurrentEventNumber == DRAW_NORMAL && s_ck34TmapPMode == 0) {
        RValue r = CallBuiltin("draw_tilemap", {Num(s_ck34TmapPMap), Num(20), Num(100)}, self, self);
        RValue_Release(&r);
        r = CallBuiltin("draw_tile", {Num(0), Num(1 | (1u << 28)), Num(0), Num(120), Num(100)}, self, self);
        RValue_Release(&r);
        r = CallBuiltin("draw_tile", {Num(0), Num(2), Num(1), Num(140), Num(100)}, self, self);
        RValue_Release(&r);
    }
    if (g_CurrentEventNumber == DRAW_GUI && s_ck34TmapPMode == 1) {
        RValue r = CallBuiltin("draw_tilemap", {Num(s_ck34TmapPMap), Num(20), Num(100)}, self, self);
        RValue_Release(&r);
    }
}

constexpr uint32_t kCk34TmapPRoom = 0x204080;

struct Ck34TmapPGame : RunnerEventGameTest {
    void SetUp() override
    {
        MakeFolder("ck34tmap");
        PackGame g = EventGame_Make("Ck34TmapP", 320, 240, 1, Ck34TmapP_Rows());
        EventGame_AddObjects(g, kCk34TmapPObjects, kCk34TmapPEvents);
        // The quadrant image of 8 x 8 cells; tile 2 shows image 2, then 3.
        const int32_t W = tilepack::kQuadW, H = tilepack::kQuadH;
        tilepack::AddPage(g, W, H, tilepack::Bytes(tilepack::QuadrantImage()));
        g.texturePageEntries = {tilepack::Entry(0, W, H)};
        PackBackground set = tilepack::TileSet(8, 4, 4, {0, 0, 1, 1, 2, 3, 3, 0}, -1);  // no collisions
        set.tileSet->framesPerTile = 2;
        set.tileSet->frameLength = 500000;
        g.backgrounds = {set};
        PackRoom room = EventGame_Room("room_p", 320, 240, {{200, 200, 0, 100001}});
        room.colour = kCk34TmapPRoom;
        PackLayer tiles = tilepack::TilesLayer(8, 4, std::vector<uint32_t>(32, 2));
        tiles.id = 5;
        tiles.visible = false;
        room.layers.push_back(tiles);
        room.flags |= 1;
        PackRoomView a;
        // Two views side by side, the second seeing the room from x 40.
        a.x = a.y = a.portX = a.portY = 0;
        a.width = a.portWidth = 160;
        a.height = a.portHeight = 240;
        PackRoomView b = a;
        b.x = 40;
        b.portX = 160;
        room.views = {a, b};
        g.rooms = {room};
        WriteGame(g, EventRows_FillLink<Ck34TmapP_Rows, Ck34TmapP_Event>);
        Begin();
    }
};

}  // namespace

TEST_F(Ck34TmapPGame, DrawnFromDrawEventsAtTheirPlaceInEveryView)
{
    s_ck34TmapPMode = 0;
    Run_Step();
    s_ck34TmapPMap = CallBuiltinResult("layer_tilemap_get_id", {Str("Tiles")});
    ASSERT_GE(s_ck34TmapPMap, 0);
    Run_Step();
    // The map of green tiles at room 20..83 (x) and 100..131 (y); a mirrored
    // tile 1 at 120 and tile 2's second frame (blue) at 140.
    const struct {
        int32_t x;
        uint32_t colour;
    } row[] = {
        {19, kCk34TmapPRoom},
        {20, 0x00FF00},
        {83, 0x00FF00},
        {84, kCk34TmapPRoom},
        {120, 0x00FF00},
        {123, 0x00FF00},
        {124, 0x0000FF},
        {127, 0x0000FF},
        {128, kCk34TmapPRoom},
        {140, 0xFF0000},
        {147, 0xFF0000},
        {148, kCk34TmapPRoom},
        // The second view: room x 40 at window x 160.
        {160, 0x00FF00},
        {203, 0x00FF00},
        {204, kCk34TmapPRoom},
        {240, 0x00FF00},
        {243, 0x00FF00},
        {244, 0x0000FF},
        {247, 0x0000FF},
        {248, kCk34TmapPRoom},
        {260, 0xFF0000},
        {267, 0xFF0000},
        {268, kCk34TmapPRoom},
    };
    for (const auto& p : row) EXPECT_EQ(ScreenPixelAt(p.x, 101), p.colour) << "x " << p.x;
    EXPECT_EQ(ScreenPixelAt(30, 99), kCk34TmapPRoom);
    EXPECT_EQ(ScreenPixelAt(30, 131), 0x00FF00u);
    EXPECT_EQ(ScreenPixelAt(30, 132), kCk34TmapPRoom);

    // In Draw GUI the place is the window's, once over both views.
    s_ck34TmapPMode = 1;
    Run_Step();
    for (const auto& p : {std::pair<int32_t, uint32_t>{19, kCk34TmapPRoom},
                          {20, 0x00FF00},
                          {83, 0x00FF00},
                          {84, kCk34TmapPRoom},
                          {160, kCk34TmapPRoom},
                          {200, kCk34TmapPRoom}})
        EXPECT_EQ(ScreenPixelAt(p.first, 101), p.second) << "GUI x " << p.first;
}
