// draw_tilemap and draw_tile called from an instance's Draw event show
// through each of two views at the room place they are given (not where the
// map stands, on its hidden layer), draw_tile with its word's mirror bit and
// its frame; draw_tilemap from Draw GUI draws once at that window place.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "ScreenPixel.h"
#include "TestValues.h"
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

// Texels as little-endian words of the bytes red, green, blue, alpha.
constexpr uint32_t kCk34TmapPR = 0xFF0000FFu, kCk34TmapPG = 0xFF00FF00u, kCk34TmapPB = 0xFFFF0000u,
                   kCk34TmapPW = 0xFFFFFFFFu;
constexpr uint32_t kCk34TmapPRoom = 0x204080;

struct Ck34TmapPGame : RunnerEventGameTest {
    void SetUp() override
    {
        MakeFolder("ck34tmap");
        PackGame g = EventGame_Make("Ck34TmapP", 320, 240, 1, Ck34TmapP_Rows());
        EventGame_AddObjects(g, kCk34TmapPObjects, kCk34TmapPEvents);
        // Image cells of 8 x 8: 0 clear; 1 red, green, blue and white
        // quadrants; 2 green; 3 blue. Tile 2 shows image 2, then 3.
        const int32_t W = 32, H = 8;
        std::vector<uint32_t> px(size_t(W) * H, 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                px[size_t(y) * W + 8 + x] =
                    y < 4 ? (x < 4 ? kCk34TmapPR : kCk34TmapPG) : (x < 4 ? kCk34TmapPB : kCk34TmapPW);
                px[size_t(y) * W + 16 + x] = kCk34TmapPG;
                px[size_t(y) * W + 24 + x] = kCk34TmapPB;
            }
        std::vector<uint8_t> bytes(px.size() * 4);
        memcpy(bytes.data(), px.data(), bytes.size());
        PackTexturePage page;
        page.kind = PackImageKind::Raw;
        page.image = Pack_RawImage(W, H, 0, bytes);
        g.texturePages.push_back(page);
        PackTPageEntry whole;
        whole.sourceWidth = whole.targetWidth = whole.boundingWidth = W;
        whole.sourceHeight = whole.targetHeight = whole.boundingHeight = H;
        g.texturePageEntries = {whole};
        PackBackground set;
        set.name = "ts_tiles";
        set.pageEntry = 0;
        PackTileSet ts;
        ts.tileWidth = ts.tileHeight = 8;
        ts.columns = 4;
        ts.tileCount = 4;
        ts.framesPerTile = 2;
        ts.frameLength = 500000;
        ts.frameTable = {0, 0, 1, 1, 2, 3, 3, 0};
        set.tileSet = ts;
        g.backgrounds = {set};
        PackRoom room = EventGame_Room("room_p", 320, 240, {{200, 200, 0, 100001}});
        room.colour = kCk34TmapPRoom;
        PackLayer tiles;
        tiles.name = "Tiles";
        tiles.id = 5;
        tiles.type = 4;
        tiles.depth = 100;
        tiles.visible = false;
        tiles.tileset = 0;
        tiles.tilemapWidth = 8;
        tiles.tilemapHeight = 4;
        tiles.cells = std::vector<uint32_t>(32, 2);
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
