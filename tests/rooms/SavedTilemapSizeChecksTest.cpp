// A saved room record read back keeps the size of each tilemap, also of one
// that holds no cells because one of its sides is 0: the size is what the
// tilemap built-ins report and what a later resize grows from.
#include <vector>

#include "LayerGame.h"
#include "core/IBuffer.h"
#include "rooms/Room_Save.h"

using namespace layertest;
using testval::Num;
using testval::Str;

namespace {

std::vector<uint8_t> Check24Rooms_Save(CRoom* r)
{
    IBuffer b;
    Room_Serialise(r, &b);
    return std::vector<uint8_t>(b.Data(), b.Data() + b.UsedSize());
}

TEST_F(LayerGame, Check24Rooms_TilemapSizesComeBackFromASave)
{
    const struct {
        int32_t width, height;
    } sizes[] = {{10, 0}, {0, 7}, {0, 0}, {3, 2}};
    ASSERT_GE(Real("layer_create", {Num(0), Str("Maps")}), 0);
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.width << " x " << s.height);
        RValue made = Call("layer_tilemap_create", {Str("Maps"), Num(0), Num(0), Num(0), Num(s.width), Num(s.height)});
        const auto id = static_cast<int32_t>(made.bits & 0xFFFFFFFFu);
        RValue_Release(&made);
        ASSERT_GE(id, 0);
        if (s.width * s.height > 0) {
            ASSERT_EQ(Real("tilemap_set", {Num(id), Num(5), Num(1), Num(1)}), 1.0);
        }
        const std::vector<uint8_t> bytes = Check24Rooms_Save(room);
        IBuffer in(const_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()), buffer_fixed, 1, false);
        ASSERT_TRUE(Room_Deserialise(room, &in, true)) << Errors();

        RValue found = Call("layer_tilemap_get_id", {Str("Maps")});
        const auto back = static_cast<int32_t>(found.bits & 0xFFFFFFFFu);
        RValue_Release(&found);
        ASSERT_GE(back, 0);
        EXPECT_EQ(Real("tilemap_get_width", {Num(back)}), s.width);
        EXPECT_EQ(Real("tilemap_get_height", {Num(back)}), s.height);
        if (s.width * s.height > 0) {
            EXPECT_EQ(Real("tilemap_get", {Num(back), Num(1), Num(1)}), 5.0);
        }
        // Grown from the kept size: a map made 10 wide and 0 high is 10 x 4.
        Real("tilemap_set_height", {Num(back), Num(4)});
        EXPECT_EQ(Real("tilemap_get_width", {Num(back)}), s.width < 1 ? 1 : s.width);
        EXPECT_EQ(Real("tilemap_get_height", {Num(back)}), 4);
        Real("layer_tilemap_destroy", {Num(back)});
    }
    EXPECT_EQ(Errors(), "");
}

}  // namespace
