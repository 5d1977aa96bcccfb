// The room asset built-ins in a game whose room table has a gap: data whose
// room 1 is an empty slot. The slot is a missing room, which each built-in
// answers as its own (nothing done, -1, five zeros), not an invalid
// reference, which would raise a script error.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Builtins.h"
#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "TestValues.h"
#include "core/Array.h"
#include "objects/Event_Kinds.h"
#include "objects/Room.h"
#include "runner/Run_RoomTable.h"

namespace Ck37Asset::Rooms {

using testval::Num;

void Event(CInstance*, CInstance*) {}

constexpr EventRowKind kEvents[] = {{EVENT_CREATE, 0}};
constexpr const char* kObjects[] = {"obj_ck37rooms"};

std::vector<std::string>& RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kObjects, kEvents);
    return names;
}

// Rooms 0 and 2, and an empty slot between them.
struct Ck37AssetRoomGap : RunnerEventGameTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck37rooms"));
        PackGame g = EventGame_Make("Ck37Rooms", 320, 240, 0, RowNames());
        g.header.roomOrder = {0, 2};
        EventGame_AddObjects(g, kObjects, kEvents, nullptr);
        g.rooms = {EventGame_Room("ck37rooms_r0", 320, 240, {{10, 20, 0, 100001}}), std::nullopt,
                   EventGame_Room("ck37rooms_r2", 320, 240, {{10, 20, 0, 100021}})};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<RowNames, Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
        ASSERT_EQ(Room_Count(), 3);
        ASSERT_FALSE(Room_Exists(1));
    }
    // The call's script error ("" when none) and its result.
    static std::string Call(const char* name, std::vector<RValue> args, RValue* result)
    {
        RValue_InitUndefined(result);
        return ReportedScriptError([&] { *result = CallBuiltin(name, std::move(args)); });
    }
};

TEST_F(Ck37AssetRoomGap, AnEmptySlotIsAMissingRoomNotAnInvalidReference)
{
    RValue r;
    // Setters do nothing.
    for (const char* setter : {"room_set_width", "room_set_height", "room_set_persistent", "room_set_view_enabled"}) {
        EXPECT_EQ(Call(setter, {Num(1), Num(5)}, &r), "") << setter;
        RValue_Release(&r);
    }
    EXPECT_EQ(Call("room_set_viewport", {Num(1), Num(0), Num(1), Num(0), Num(0), Num(8), Num(8)}, &r), "");
    RValue_Release(&r);
    EXPECT_EQ(Call("room_instance_clear", {Num(1)}, &r), "");
    RValue_Release(&r);
    EXPECT_FALSE(Room_Exists(1));

    // room_instance_add gives an instance reference holding -1.
    EXPECT_EQ(Call("room_instance_add", {Num(1), Num(5), Num(6), Num(0)}, &r), "");
    ASSERT_EQ(KindOf(&r), VALUE_REF);
    EXPECT_EQ(static_cast<uint32_t>(static_cast<uint64_t>(r.v64) >> 32), REFTYPE_INSTANCE);
    EXPECT_EQ(static_cast<int32_t>(r.v32), -1);
    RValue_Release(&r);

    EXPECT_EQ(Call("room_duplicate", {Num(1)}, &r), "");
    EXPECT_EQ(RValue_AsReal(&r), -1);
    RValue_Release(&r);
    EXPECT_EQ(Room_Count(), 3);

    EXPECT_EQ(Call("room_get_camera", {Num(1), Num(0)}, &r), "");
    EXPECT_EQ(RValue_AsReal(&r), -1);
    RValue_Release(&r);

    EXPECT_EQ(Call("room_get_viewport", {Num(1), Num(0)}, &r), "");
    ASSERT_EQ(KindOf(&r), VALUE_ARRAY);
    ASSERT_EQ(r.pRefArray->length, 5);
    for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(RValue_AsReal(Array_ItemPtr(r.pRefArray, k)), 0) << k;
    RValue_Release(&r);

    // room_assign refuses with its own message, either way round.
    EXPECT_EQ(Call("room_assign", {Num(1), Num(0)}, &r), "Error assigning a room.");
    RValue_Release(&r);
    EXPECT_EQ(Call("room_assign", {Num(0), Num(1)}, &r), "Error assigning a room.");
    RValue_Release(&r);
    EXPECT_FALSE(Room_Exists(1));

    // Past the table, and below it, the reference is still invalid.
    EXPECT_EQ(Call("room_set_width", {Num(3), Num(5)}, &r), "room_set_width argument 1 invalid reference to (room)");
    RValue_Release(&r);
    EXPECT_EQ(Call("room_duplicate", {Num(-1)}, &r), "room_duplicate argument 1 invalid reference to (room)");
    RValue_Release(&r);

    // The rooms beside the gap still take what is set.
    EXPECT_EQ(Call("room_set_width", {Num(2), Num(200)}, &r), "");
    RValue_Release(&r);
    EXPECT_EQ(Room_Get(2)->m_width, 200);
}

}  // namespace Ck37Asset::Rooms
