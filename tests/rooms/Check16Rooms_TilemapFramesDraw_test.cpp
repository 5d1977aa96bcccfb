// A tilemap left at a frame past a still tile set's frames (advanced under an
// animated set) and given the still set through tilemap_tileset takes the
// frame within that set's frames and shows its tiles: the room run by the
// runner on the off-screen driver and the frame read back after a step.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "objects/Room.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Graphics_TextureTable.h"
#include "rooms/Background.h"
#include "rooms/Layer.h"
#include "ScreenPixel.h"

namespace {

using namespace runnerroom;
using testval::Num;

// Tile 1 is image cell 1, a yellow 4 x 4 square; the set never animates.
const uint32_t kCheck16DrawFrames[2] = {0, 1};

struct Check16RoomsTilemapFramesDraw : RunnerRoomGameTest {
    Check16RoomsTilemapFramesDraw() { projectName = "TileFrames"; }

    static double Real(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = r.kind == VALUE_REF ? static_cast<double>(static_cast<int32_t>(r.bits & 0xFFFFFFFFu)) : r.val;
        RValue_Release(&r);
        return v;
    }
    // The frame's pixel as 0xBBGGRR.
    static uint32_t Check16At(int32_t x, int32_t y)
    {
        return ScreenPixelAt(x, y);
    }
};

}  // namespace

TEST_F(Check16RoomsTilemapFramesDraw, AFramePastAStillSetsFramesStillDrawsTheTile)
{
    Step(2);  // the application surface is made
    // Cell 0 black, cell 1 yellow (bytes red, green, blue, alpha).
    std::vector<uint32_t> image(8 * 4, 0xFF000000u);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 4; x < 8; ++x) image[size_t(y) * 8 + x] = 0xFF00FFFFu;
    const int32_t texture = GR_Texture_Create(8, 4, image.data(), image.size() * 4, 6);
    ASSERT_GE(texture, 0);
    auto* set = new CBackground();
    set->m_width = 8;
    set->m_height = 4;
    set->m_textureId = texture;
    set->m_tileWidth = set->m_tileHeight = 4;
    set->m_columns = 2;
    set->m_framesPerTile = 1;
    set->m_tileCount = 2;
    set->m_frameTable = reinterpret_cast<const uint8_t*>(kCheck16DrawFrames);
    const int32_t tileset = Background_Add(set, "still");

    const double layer = Real("layer_create", {Num(0), testval::Str("Tiles")});
    const double map = Real("layer_tilemap_create", {Num(layer), Num(0), Num(0), Num(tileset), Num(2), Num(1)});
    ASSERT_GE(map, 0);
    ASSERT_EQ(Real("tilemap_set", {Num(map), Num(1), Num(0), Num(0)}), 1.0);
    Step(1);
    EXPECT_EQ(Check16At(1, 1), 0x00FFFFu) << "at frame 0";

    // The frame an animated set of four frames left the map at.
    CLayerElementBase* e = Room_FindElement(g_RunRoom, static_cast<int32_t>(map), nullptr);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->m_type, eLayerElementType_Tilemap);
    static_cast<CLayerTilemapElement*>(e)->m_frame = 3.0f;
    Real("tilemap_tileset", {Num(map), Num(tileset)});
    Step(1);
    EXPECT_EQ(Check16At(1, 1), 0x00FFFFu) << "at frame 3";
    EXPECT_EQ(Check16At(5, 1), kRoomColour);
    EXPECT_EQ(Real("tilemap_get_frame", {Num(map)}), 0.0);
}
