// Room and object asset built-ins given numbers past the int32 range: such a
// number is held at the range's nearest end, which names no room and no
// object type, instead of wrapping round onto one (2^32 + 1 is not room 1 or
// object 1). It is refused as any index outside the table is, and changes
// nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "TestValues.h"
#include "objects/Event_Kinds.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "runner/Run_RoomTable.h"

namespace Ck39AstIndices {

using testval::I64;
using testval::Num;

// The one handler bound to the event rows in SetUp. It does nothing, because these tests look only
// at the room and object tables.
void Event(CInstance*, CInstance*) {}

constexpr EventRowKind kEvents[] = {{EVENT_CREATE, 0}};
constexpr const char* kObjects[] = {"obj_ck39base", "obj_ck39child"};

// A function rather than a plain variable, since EventRows_FillLink takes it as a template
// argument. The static vector is built once, so the game data and the linked code read the same
// names in the same order.
std::vector<std::string>& RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kObjects, kEvents);
    return names;
}

// 2^32, which a double holds exactly. Its low 32 bits are zero, so k32 + n cut down to 32 bits
// would be n.
constexpr double k32 = 4294967296.0;

struct Ck39AstIndices : RunnerEventGameTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck39indices"));
        PackGame g = EventGame_Make("Ck39Indices", 320, 240, 2, RowNames());
        EventGame_AddObjects(g, kObjects, kEvents, nullptr);
        // Object 1 becomes a child of object 0. The object test checks at its end that this link
        // is unchanged.
        g.objects[1]->parent = 0;
        // The rooms differ in width and hold one placed instance each, so a change that landed on
        // the wrong room would show in the checks that follow the calls.
        g.rooms = {EventGame_Room("ck39indices_r0", 320, 240, {{10, 20, 0, 100001}}),
                   EventGame_Room("ck39indices_r1", 200, 100, {{30, 40, 1, 100002}})};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<RowNames, Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
        ASSERT_TRUE(Run_Step());
        ASSERT_EQ(Room_Count(), 2);
    }
    // The call's script error ("" when none); the result is released.
    static std::string Call(const char* name, std::vector<RValue> args, double* number = nullptr,
                            std::string* text = nullptr)
    {
        // The result starts as undefined, so the reads and the release below work on a defined
        // value even if the call ends in an error before the assignment.
        RValue result;
        RValue_InitUndefined(&result);
        std::string error = ReportedScriptError([&] { result = CallBuiltin(name, std::move(args)); });
        // A reference gives its index from v32 and other defined kinds are read as a real. An
        // undefined result leaves *number as the caller set it, so callers preset it.
        if (number && KindOf(&result) == VALUE_REF) *number = static_cast<int32_t>(result.v32);
        else if (number && KindOf(&result) != VALUE_UNDEFINED) *number = RValue_AsReal(&result);
        if (text) *text = KindOf(&result) == VALUE_STRING ? RValue_GetText(&result) : "<none>";
        RValue_Release(&result);
        return error;
    }
};

// Each index as a number and as an int64.
std::vector<std::pair<std::string, RValue (*)(double)>> Kinds()
{
    // The lambdas capture nothing, so they convert to plain function pointers. The test values are
    // whole numbers that a double holds exactly, so the cast to int64 loses nothing.
    return {{"number", [](double d) { return Num(d); }},
            {"int64", [](double d) { return I64(static_cast<int64_t>(d)); }}};
}

TEST_F(Ck39AstIndices, RoomsPastTheInt32RangeAreNoRooms)
{
    // Cut to 32 bits these would be 0, 1, 1 and 0, both existing rooms. Held at the range's ends
    // they become 2147483647 or, for -k32 + 1, -2147483648.
    for (const auto& [kind, make] : Kinds())
        for (const double index : {k32, k32 + 1, -k32 + 1, 2 * k32}) {
            SCOPED_TRACE(kind + " " + std::to_string(index));
            double n = 0;
            std::string text;
            // The existence and name queries report no script error for a bad index: they answer 0
            // and "<undefined>". The calls after them must each raise one.
            EXPECT_EQ(Call("room_exists", {make(index)}, &n), "");
            EXPECT_EQ(n, 0);
            EXPECT_EQ(Call("room_get_name", {make(index)}, nullptr, &text), "");
            EXPECT_EQ(text, "<undefined>");
            EXPECT_EQ(Call("room_set_width", {make(index), Num(77)}),
                      "room_set_width argument 1 invalid reference to (room)");
            EXPECT_EQ(Call("room_set_persistent", {make(index), Num(1)}),
                      "room_set_persistent argument 1 invalid reference to (room)");
            // Object 0 exists, so the room argument alone can be the cause of the refusal.
            EXPECT_EQ(Call("room_instance_add", {make(index), Num(1), Num(2), Num(0)}, &n),
                      "room_instance_add argument 1 invalid reference to (room)");
            EXPECT_EQ(Call("room_instance_clear", {make(index)}),
                      "room_instance_clear argument 1 invalid reference to (room)");
            EXPECT_EQ(Call("room_duplicate", {make(index)}), "room_duplicate argument 1 invalid reference to (room)");
            // Room 0 is valid as the first argument, so the message has to name argument 2.
            EXPECT_EQ(Call("room_assign", {Num(0), make(index)}), "room_assign argument 2 invalid reference to (room)");
        }
    // A room_duplicate that went through would raise this count. The loop below looks for the
    // other effects: a width of 77, the persistent flag, or a placed-instance list that grew or
    // was emptied.
    EXPECT_EQ(Room_Count(), 2);
    for (int32_t r = 0; r < 2; ++r) {
        EXPECT_EQ(Room_Get(r)->m_width, r == 0 ? 320 : 200) << r;
        EXPECT_FALSE(Room_Get(r)->m_persistent) << r;
        EXPECT_EQ(Room_Get(r)->m_definition.size(), 1u) << r;
    }
    EXPECT_EQ(std::string(Room_GetName(0)), "ck39indices_r0");
}

TEST_F(Ck39AstIndices, ObjectsPastTheInt32RangeAreNoObjects)
{
    for (const auto& [kind, make] : Kinds())
        for (const double index : {k32, k32 + 1, -k32 + 1, 2 * k32}) {
            SCOPED_TRACE(kind + " " + std::to_string(index));
            double n = 0;
            std::string text;
            EXPECT_EQ(Call("object_exists", {make(index)}, &n), "");
            EXPECT_EQ(n, 0);
            EXPECT_EQ(Call("object_get_name", {make(index)}, nullptr, &text), "");
            EXPECT_EQ(text, "<undefined>");
            // Unlike object_exists and object_get_name, this getter raises an error for an index
            // that names no object.
            EXPECT_EQ(Call("object_get_visible", {make(index)}, &n),
                      "object_get_visible argument 1 invalid reference to (object)");
            EXPECT_EQ(Call("object_set_visible", {make(index), Num(0)}),
                      "object_set_visible argument 1 invalid reference to (object)");
            EXPECT_EQ(Call("object_set_sprite", {make(index), Num(3)}),
                      "object_set_sprite argument 1 invalid reference to (object)");
            EXPECT_EQ(Call("object_is_ancestor", {Num(1), make(index)}),
                      "object_is_ancestor argument 2 invalid reference to (object)");
            // The bad index is tried as parent and then as child. Wrapped, k32 + 1 as the parent
            // here would have made object 1 the parent of object 0.
            EXPECT_EQ(Call("object_set_parent", {Num(0), make(index)}),
                      "object_set_parent argument 2 invalid reference to (object)");
            EXPECT_EQ(Call("object_set_parent", {make(index), Num(0)}),
                      "object_set_parent argument 1 invalid reference to (object)");
            EXPECT_EQ(Call("object_delete", {make(index)}), "object_delete argument 1 invalid reference to (object)");
        }
    // Both objects must still exist after object_delete, still be visible after the attempts to
    // set 0, and still have sprite -1 rather than 3.
    for (int32_t t = 0; t < 2; ++t) {
        ASSERT_NE(Object_FindByIndex(t), nullptr) << t;
        EXPECT_TRUE(Object_FindByIndex(t)->IsVisible()) << t;
        EXPECT_EQ(Object_FindByIndex(t)->m_spriteIndex, -1) << t;
    }
    EXPECT_EQ(Object_FindByIndex(0)->m_parentIndex, -1);
    EXPECT_EQ(Object_FindByIndex(1)->m_parentIndex, 0);
}

// A sprite or mask number past the range names no sprite: it is held, not
// sprite 2; an object index past it in room_instance_add places no object 1.
TEST_F(Ck39AstIndices, SpriteMaskAndPlacedObjectNumbersAreHeld)
{
    for (const auto& [kind, make] : Kinds()) {
        SCOPED_TRACE(kind);
        // Both k32 + 2 and -k32 + 2 would wrap to 2. One lies above the range and the other below
        // it, so the getters must return opposite ends.
        EXPECT_EQ(Call("object_set_sprite", {Num(0), make(k32 + 2)}), "");
        EXPECT_EQ(Call("object_set_mask", {Num(0), make(-k32 + 2)}), "");
        double n = 0;
        EXPECT_EQ(Call("object_get_sprite", {Num(0)}, &n), "");
        EXPECT_EQ(n, 2147483647.0);
        EXPECT_EQ(Call("object_get_mask", {Num(0)}, &n), "");
        EXPECT_EQ(n, -2147483648.0);
        // The room is valid here and only the object index is out of range. The call reports no
        // error and still adds an entry, which carries the held number.
        EXPECT_EQ(Call("room_instance_add", {Num(1), Num(5), Num(6), make(k32 + 1)}), "");
        ASSERT_FALSE(Room_Get(1)->m_definition.empty());
        // Each pass of the loop appends another entry, so the newest is read from the back.
        EXPECT_EQ(Room_Get(1)->m_definition.back().objectIndex, 2147483647);
    }
    // In range the numbers are taken as they are.
    EXPECT_EQ(Call("object_set_sprite", {Num(0), Num(2)}), "");
    // The loop left 2147483647 in this field, so a 2 here can only come from the call just made.
    EXPECT_EQ(Object_FindByIndex(0)->m_spriteIndex, 2);
}

}  // namespace Ck39AstIndices
