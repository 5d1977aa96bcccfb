// A duplicated or assigned room runs its layers' elements in the order its
// source room does: two overlapping sprites of one layer, red under blue,
// are drawn red under blue in the room, its duplicate, the duplicate's
// duplicate and a room assigned from it, and instances of one layer are
// listed and drawn in the source room's order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "ScreenPixel.h"
#include "TestValues.h"
#include "core/Array.h"
#include "runner/Run_State.h"

namespace Ck38Room {

const char* const kCk38OrderObjects[] = {"ck38_order"};
const EventRowKind kCk38OrderEvents[] = {{EVENT_STEP, STEP_NORMAL}};

std::vector<std::string>& Ck38Order_Rows()
{
    static std::vector<std::string> rows = EventRows_Names(kCk38OrderObjects, kCk38OrderEvents);
    return rows;
}
void Ck38Order_Event(CInstance*, CInstance*) {}

constexpr uint32_t kCk38Red = 0x0000FF, kCk38Blue = 0xFF0000, kCk38Back = 0x204080;

// The element ids of a layer of the running room, in list order.
std::vector<double> Ck38Order_Elements(int32_t layer)
{
    std::vector<double> out;
    RValue r = CallBuiltin("layer_get_all_elements", {testval::Num(layer)});
    if (KindOf(&r) == VALUE_ARRAY)
        for (int32_t q = 0; q < r.pRefArray->length; ++q) out.push_back(r.pRefArray->items[q].val);
    RValue_Release(&r);
    return out;
}

struct Ck38RoomCopiedOrder : RunnerEventGameTest {
    void SetUp() override
    {
        MakeFolder("ck38order");
        PackGame g = EventGame_Make("Ck38Order", 64, 64, 1, Ck38Order_Rows());
        EventGame_AddObjects(g, kCk38OrderObjects, kCk38OrderEvents);
        EventGame_AddWhitePage(g);
        g.sprites = {EventGame_WhiteBox("spr_ck38_box")};
        PackRoom room = EventGame_Room("room_ck38_order", 64, 64, {{40, 40, 0, 100001}, {40, 40, 0, 100002}});
        room.colour = kCk38Back;
        // Records red then blue at one place: blue is drawn last, on top.
        PackLayer sprites;
        sprites.name = "Boxes";
        sprites.id = 5;
        sprites.type = 3;
        sprites.depth = 10;
        PackLayerAsset red, blue;
        red.name = "red";
        red.colour = 0xFF000000u | kCk38Red;
        blue.name = "blue";
        blue.colour = 0xFF000000u | kCk38Blue;
        red.x = blue.x = 4;
        red.y = blue.y = 4;
        sprites.sprites = {red, blue};
        room.layers.push_back(sprites);
        g.rooms = {room};
        WriteGame(g, EventRows_FillLink<Ck38Order_Rows, Ck38Order_Event>);
        Begin();
    }
};

TEST_F(Ck38RoomCopiedOrder, DuplicatedAndAssignedRoomsKeepTheSourceOrder)
{
    Step(2);
    ASSERT_EQ(ScreenPixelAt(10, 10), kCk38Blue);
    const std::vector<double> boxes = Ck38Order_Elements(5), field = Ck38Order_Elements(1);
    ASSERT_EQ(boxes.size(), 2u);
    ASSERT_EQ(field.size(), 2u);
    const double copy = Real("room_duplicate", {testval::Num(0)});
    const double copyOfCopy = Real("room_duplicate", {testval::Num(copy)});
    const double assigned = Real("room_add", {});
    Real("room_assign", {testval::Num(assigned), testval::Num(copy)});
    for (const double room : {copy, copyOfCopy, assigned}) {
        Real("room_goto", {testval::Num(room)});
        Step(2);
        ASSERT_EQ(g_RunState.roomIndex, static_cast<int32_t>(room));
        EXPECT_EQ(ScreenPixelAt(10, 10), kCk38Blue) << "room " << room;
        // Element ids are kept by the copies, and so is their order.
        EXPECT_EQ(Ck38Order_Elements(5), boxes) << "room " << room;
        EXPECT_EQ(Ck38Order_Elements(1), field) << "room " << room;
        EXPECT_EQ(Real("layer_instance_get_instance", {testval::Num(Ck38Order_Elements(1)[0])}), 100001)
            << "room " << room;
    }
}

}  // namespace Ck38Room
