// Tilemap grids too large to hold: layer_tilemap_create and the two resizing
// built-ins refuse them with a console line before allocating anything, and a
// refused resize leaves the map's size and cells as they were.
#include "LayerGame.h"
#include "rooms/Tilemap.h"

using namespace layertest;
using testval::Num;
using testval::Str;

namespace {

struct RoomCheckTilemapSize : LayerGame {
    void TearDown() override
    {
        Room_FreeLayers(room);
        LayerGame::TearDown();
    }
};

TEST_F(RoomCheckTilemapSize, GridsBeyondTheCellLimitAreRefused)
{
    CLayer* layer = Layer_CreateInRoom(room, 5, "Main");
    const struct {
        double width, height;
    } huge[] = {{2000000000, 2000000000}, {65536, 65536}, {2147483647, 2}};
    for (const auto& h : huge) {
        SCOPED_TRACE(testing::Message() << h.width << " x " << h.height);
        capture.error.Clear();
        RValue r = Call("layer_tilemap_create", {Str("main"), Num(0), Num(0), Num(0), Num(h.width), Num(h.height)});
        EXPECT_EQ(r.kind & KIND_MASK, static_cast<uint32_t>(VALUE_REF));
        EXPECT_EQ(static_cast<int32_t>(r.bits & 0xFFFFFFFFu), -1);
        RValue_Release(&r);
        EXPECT_NE(Errors().find("layer_tilemap_create() - "), std::string::npos) << Errors();
        EXPECT_EQ(layer->m_elementCount, 0);
    }

    // A 3 x 2 map keeps its cells when a resize asks for too many.
    RValue r = Call("layer_tilemap_create", {Str("main"), Num(0), Num(0), Num(0), Num(3), Num(2)});
    const int32_t id = static_cast<int32_t>(r.bits & 0xFFFFFFFFu);
    RValue_Release(&r);
    ASSERT_GE(id, 0);
    Real("tilemap_set", {Num(id), Num(0x10000002), Num(2), Num(1)});
    Real("tilemap_set_height", {Num(id), Num(2000000000)});
    Real("tilemap_set_width", {Num(id), Num(2000000000)});
    EXPECT_EQ(Real("tilemap_get_width", {Num(id)}), 3);
    EXPECT_EQ(Real("tilemap_get_height", {Num(id)}), 2);
    EXPECT_EQ(Real("tilemap_get", {Num(id), Num(2), Num(1)}), double(0x10000002));
    EXPECT_NE(Errors().find("too many cells"), std::string::npos) << Errors();
    // A size that fits is still taken.
    Real("tilemap_set_width", {Num(id), Num(4)});
    EXPECT_EQ(Real("tilemap_get_width", {Num(id)}), 4);
    EXPECT_EQ(Real("tilemap_get", {Num(id), Num(2), Num(1)}), double(0x10000002));
}

}  // namespace
