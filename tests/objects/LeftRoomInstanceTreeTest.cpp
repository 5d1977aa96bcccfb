// A method bound to an instance of a persistent room, kept in a global while
// the game runs another room, still runs with that instance as self: it may
// move it, change it into another object or destroy it. The instance's box
// follows, but it takes no place in the running room's collision tree or
// candidate list: the running room's collision events and queries never
// meet it, and it is found again where it was left when its room runs.
#include <map>
#include <string>

#include "ObjCheck.h"
#include "SavedRoomGame.h"
#include "TestValues.h"
#include "core/GC.h"
#include "core/Variable_BuiltIn.h"
#include "objects/CollisionTree.h"
#include "runner/Run_Room.h"

using namespace objtest;
using testval::Num;
using testval::Str;

namespace {

enum : int32_t { LEFT_ACTOR = 0, LEFT_BLOCK = 1 };
constexpr int32_t kLeftId = 100003;  // the block of the persistent room 1
constexpr int32_t kActorId = 100001;
constexpr int32_t kHomeBlockId = 100002;  // room 0's block

// Every collision event performed: (self, other).
std::vector<std::pair<int32_t, int32_t>> s_leftMet;
void Meets(CInstance* self, CInstance* other)
{
    s_leftMet.emplace_back(self ? self->m_id : -1, other ? other->m_id : -1);
}

void Drop(RValue r) { RValue_Release(&r); }
// A reference of its own to the value (a call releases its arguments).
RValue Held(const RValue& v)
{
    RValue r;
    RValue_InitUndefined(&r);
    RValue_Assign(&r, &v);
    return r;
}

bool AnyWith(int32_t id)
{
    for (const auto& [a, b] : s_leftMet)
        if (a == id || b == id) return true;
    return false;
}

struct Check23Tree_LeftRoom : objcheck::SavedRoomGameTest {
    std::map<std::string, RValue> kept;

    // Lets go of the kept methods.
    void DropKept()
    {
        for (auto& [name, m] : kept) {
            if (KindOf(&m) == VALUE_STRUCT) GC_RemoveRoot(m.pObj);
            RValue_Release(&m);
        }
        kept.clear();
    }

    void SetUp() override
    {
        objcheck::SavedRoomGameTest::SetUp();
        s_leftMet.clear();
        ObjectDef actor{"actor", -1, {{EVENT_COLLISION, LEFT_BLOCK, Meets}}};
        ObjectDef block{"block", -1, {}};
        block.solid = true;
        ASSERT_NO_FATAL_FAILURE(StartRooms({actor, block}, true));
        EnterBuiltinArea(BUILTIN_AREA_MATH);
        EnterBuiltinArea(BUILTIN_AREA_MISC);
        Variable_BuiltIn_Init();
    }
    void TearDown() override
    {
        DropKept();
        objcheck::SavedRoomGameTest::TearDown();
        Variable_BuiltIn_Free();
    }

    // In room 1, the block binds each built-in to itself and keeps the
    // methods in globals; then the game goes back to room 0.
    CInstance* BindAndLeave(const std::vector<const char*>& builtins)
    {
        Command_RoomGoto(1);
        Run_Frame();
        EXPECT_EQ(g_RunState.roomIndex, 1);
        CInstance* block = Instance_FindById(kLeftId);
        EXPECT_NE(block, nullptr);
        if (block == nullptr) return nullptr;
        block->SetSpriteIndex(objcheck::SPRITE_BOX);
        for (const char* name : builtins) {
            RValue m;
            RValue_InitUndefined(&m);
            EXPECT_EQ(ReportedScriptError([&] {
                          m = CallBuiltin("method", {Num(-1), Num(Function_FindBuiltin(name))}, block);
                      }),
                      "");
            EXPECT_EQ(KindOf(&m), static_cast<uint32_t>(VALUE_STRUCT)) << name;
            // Kept as a global keeps it: a root of the collector.
            if (KindOf(&m) == VALUE_STRUCT) GC_AddRoot(m.pObj);
            kept[name] = m;
        }
        Command_RoomGoto(0);
        Run_Frame();
        EXPECT_EQ(g_RunState.roomIndex, 0);
        EXPECT_EQ(Instance_FindById(kLeftId), nullptr);
        return block;
    }

    // Calls the kept method of that built-in as game code of room 0 would.
    RValue CallKept(const char* name, std::vector<RValue> args)
    {
        RValue method = Held(kept[name]);
        RValue array = CallBuiltin("array_create", {Num(0)});
        for (RValue& a : args) Drop(CallBuiltin("array_push", {Held(array), a}));
        args.clear();
        RValue r;
        RValue_InitUndefined(&r);
        const std::string error = ReportedScriptError([&] { r = CallBuiltin("method_call", {method, array}); });
        EXPECT_EQ(error, "") << name;
        return r;
    }

    // The actor stands where the moved block of room 1 is, room 0's block
    // beside it: a frame of room 0 and its queries there meet nothing of
    // room 1. Then room 0's block joins the actor there: room 0's own pair
    // is met, and still nothing of room 1.
    void ExpectRoom0Alone(const char* what, float x, float y)
    {
        CInstance* actor = Instance_FindById(kActorId);
        CInstance* home = Instance_FindById(kHomeBlockId);
        ASSERT_NE(actor, nullptr);
        ASSERT_NE(home, nullptr);
        actor->SetSpriteIndex(objcheck::SPRITE_BOX);
        actor->SetPosition(x, y);
        home->SetSpriteIndex(objcheck::SPRITE_BOX);
        home->SetPosition(x + 100, y + 100);
        s_leftMet.clear();
        Run_Frame();
        EXPECT_FALSE(AnyWith(kLeftId)) << what;
        EXPECT_EQ(objcheck::Hit("collision_point", {Num(x), Num(y), Num(-3), Num(0), Num(1)}, actor), -4) << what;
        EXPECT_EQ(objcheck::Hit("instance_place", {Num(x), Num(y), Num(-3)}, actor), -4) << what;
        home->SetPosition(x, y);
        s_leftMet.clear();
        Run_Frame();
        EXPECT_FALSE(AnyWith(kLeftId)) << what;
        EXPECT_TRUE(AnyWith(kHomeBlockId)) << what;
        home->SetPosition(x + 100, y + 100);
    }
};

}  // namespace

// Writes of its position, scale, sprite and mask through a kept method move
// the box of the instance of room 1 (its box is still computed) but enter it
// in no tree of room 0; back in room 1 it is met where it was moved to.
TEST_F(Check23Tree_LeftRoom, WritesThroughAKeptMethodStayOutOfTheRunningRoomsTree)
{
    CInstance* left = BindAndLeave({"variable_instance_set", "variable_instance_get", "move_snap"});
    ASSERT_NE(left, nullptr);
    struct Write {
        const char* what;
        const char* variable;
        double value;
    };
    const Write writes[] = {
        {"x", "x", 200}, {"y", "y", 200}, {"image_xscale", "image_xscale", 3},
        {"sprite_index", "sprite_index", objcheck::SPRITE_PRECISE}, {"mask_index", "mask_index", objcheck::SPRITE_BOX},
        {"x again", "x", 300}, {"y again", "y", 300},
    };
    for (const Write& w : writes) {
        Drop(CallKept("variable_instance_set", {Num(-1), Str(w.variable), Num(w.value)}));
        // The instance moved in the script, and again after the frame's moves.
        Run_Frame();
        ASSERT_NO_FATAL_FAILURE(ExpectRoom0Alone(w.what, left->m_x, left->m_y));
    }
    // Its box is brought up to date for a read.
    RValue left0 = CallKept("variable_instance_get", {Num(-1), Str("bbox_left")});
    EXPECT_EQ(left0.val, 300 - 8 * 3) << "bbox_left";
    Drop(CallKept("move_snap", {Num(64), Num(64)}));
    EXPECT_EQ(left->m_x, 320);
    ASSERT_NO_FATAL_FAILURE(ExpectRoom0Alone("move_snap", 320, 320));

    Command_RoomGoto(1);
    Run_Frame();
    ASSERT_EQ(g_RunState.roomIndex, 1);
    EXPECT_EQ(objcheck::Hit("collision_point", {Num(320), Num(320), Num(LEFT_BLOCK), Num(0), Num(0)}), kLeftId);
    EXPECT_EQ(objcheck::Hit("collision_point", {Num(200), Num(200), Num(LEFT_BLOCK), Num(0), Num(0)}), -4);
    // And once more away and back: room 0 still meets nothing of it.
    Command_RoomGoto(0);
    Run_Frame();
    Drop(CallKept("variable_instance_set", {Num(-1), Str("x"), Num(500)}));
    Drop(CallKept("variable_instance_set", {Num(-1), Str("y"), Num(500)}));
    ASSERT_NO_FATAL_FAILURE(ExpectRoom0Alone("after a return", 500, 500));
    Command_RoomGoto(1);
    Run_Frame();
    EXPECT_EQ(objcheck::Hit("collision_point", {Num(500), Num(500), Num(LEFT_BLOCK), Num(0), Num(0)}), kLeftId);
}

// instance_change through a kept method: the instance of room 1 becomes an
// actor (which has a collision event) but joins neither room 0's type lists
// nor its collision candidates; back in room 1 it is an actor there.
TEST_F(Check23Tree_LeftRoom, ChangeThroughAKeptMethodStaysOutOfTheRunningRoom)
{
    CInstance* left = BindAndLeave({"variable_instance_set", "instance_change"});
    ASSERT_NE(left, nullptr);
    Drop(CallKept("variable_instance_set", {Num(-1), Str("x"), Num(700)}));
    Drop(CallKept("variable_instance_set", {Num(-1), Str("y"), Num(700)}));
    Drop(CallKept("instance_change", {Num(LEFT_ACTOR), Num(0)}));
    Run_Frame();
    // (the actor's object gives it no sprite)
    Drop(CallKept("variable_instance_set", {Num(-1), Str("sprite_index"), Num(objcheck::SPRITE_BOX)}));
    EXPECT_EQ(left->m_objectIndex, LEFT_ACTOR);
    EXPECT_EQ(objcheck::Real("instance_number", {Num(LEFT_ACTOR)}), 1);
    ASSERT_NO_FATAL_FAILURE(ExpectRoom0Alone("instance_change", 700, 700));

    Command_RoomGoto(1);
    Run_Frame();
    ASSERT_EQ(g_RunState.roomIndex, 1);
    EXPECT_EQ(objcheck::Real("instance_number", {Num(LEFT_ACTOR)}), 1);
    EXPECT_EQ(objcheck::Hit("collision_point", {Num(700), Num(700), Num(LEFT_ACTOR), Num(0), Num(0)}), kLeftId);
}

// instance_destroy through a kept method, after moves: no entry of it is left
// in room 0's tree to outlive it, nor anything of it when room 1 runs again.
TEST_F(Check23Tree_LeftRoom, DestroyThroughAKeptMethodLeavesNoEntry)
{
    ASSERT_NE(BindAndLeave({"variable_instance_set", "instance_destroy"}), nullptr);
    Drop(CallKept("variable_instance_set", {Num(-1), Str("x"), Num(700)}));
    Drop(CallKept("variable_instance_set", {Num(-1), Str("y"), Num(700)}));
    Run_Frame();
    ASSERT_NO_FATAL_FAILURE(ExpectRoom0Alone("moved", 700, 700));
    Drop(CallKept("instance_destroy", {}));
    Run_Frame();
    // A write after the destruction (the method keeps the instance) too.
    Drop(CallKept("variable_instance_set", {Num(-1), Str("x"), Num(200)}));
    ASSERT_NO_FATAL_FAILURE(ExpectRoom0Alone("instance_destroy", 200, 700));
    for (int k = 0; k < 2; ++k) {
        Command_RoomGoto(1);
        Run_Frame();
        ASSERT_EQ(g_RunState.roomIndex, 1);
        EXPECT_EQ(objcheck::Hit("collision_point", {Num(700), Num(700), Num(-3), Num(0), Num(0)}), -4);
        EXPECT_EQ(objcheck::Hit("collision_point", {Num(200), Num(200), Num(-3), Num(0), Num(0)}), -4);
        Command_RoomGoto(0);
        Run_Frame();
        ASSERT_NO_FATAL_FAILURE(ExpectRoom0Alone("after the destruction", 200, 700));
    }
    // The globals go: the instance is collected with nothing holding it.
    DropKept();
    Drop(CallBuiltin("gc_collect", {}));
    Run_Frame();
    ASSERT_NO_FATAL_FAILURE(ExpectRoom0Alone("after the collection", 200, 700));
}
