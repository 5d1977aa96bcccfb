// A persistent instance carried into a room that holds another instance of
// its id hands its members over to that instance; a value the game made from
// the carried one (a method bound to it) may still refer to it afterwards,
// and the collections after the room change mark through that value.
#include <gtest/gtest.h>

#include <string>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "RoomGame.h"
#include "TestValues.h"
#include "core/Code_Function.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "objects/Instance.h"
#include "runner/Run_Frame.h"
#include "runner/Run_Room.h"
#include "runner/Run_RoomTable.h"

namespace {

void Quiet(CInstance*, CInstance*) {}

struct CarryTest : roomtest::TwoRoomGameTest {
    void SetUp() override
    {
        roomtest::TwoRoomGameTest::SetUp();
        if (Function_FindBuiltin("method") < 0) EnterBuiltinArea(BUILTIN_AREA_MATH);
        if (Function_FindBuiltin("ds_map_create") < 0) EnterBuiltinArea(BUILTIN_AREA_DS);
    }
    void Load()
    {
        objtest::ObjectDef keeper("obj_keeper", -1, {{EVENT_STEP, 0, Quiet}});
        keeper.persistent = true;
        objtest::ObjectDef plain("obj_plain", -1, {{EVENT_CREATE, 0, Quiet}});
        ASSERT_NO_FATAL_FAILURE(LoadRooms({keeper, plain}));
    }
    static void Frame()
    {
        Run_Frame();
        GC_Collect();
        GC_DeletePendingFrees();
    }
    static bool InTable(const ZBObjectBase* o)
    {
        for (int32_t s = 0; s < g_GCObjectTable.capacity; ++s)
            if (g_GCObjectTable.objects[s] == o) return true;
        return false;
    }
};

// Where the keeper's code keeps a method bound to itself: as its own member
// (which goes over to the instance that takes its place) or in a map.
double s_map = -1;
struct Holder {
    const char* name;
    void (*keep)(CInstance* self, RValue method);
    void (*drop)(CInstance* taker);
};

const Holder kHolders[] = {
    {"own member",
     [](CInstance* self, RValue method) {
         self->AddRValue("on_hit", &method, PROP_DEFAULT);
         RValue_Release(&method);
     },
     [](CInstance* taker) {
         RValue none;
         RValue_InitUndefined(&none);
         taker->AddRValue("on_hit", &none, PROP_DEFAULT);
     }},
    {"ds map",
     [](CInstance* self, RValue method) {
         RValue map = CallBuiltin("ds_map_create", {}, self);
         s_map = map.val;
         RValue r = CallBuiltin("ds_map_add", {map, testval::Str("on_hit"), method}, self);
         RValue_Release(&r);
     },
     [](CInstance* taker) {
         RValue r = CallBuiltin("ds_map_destroy", {testval::Num(s_map)}, taker);
         RValue_Release(&r);
     }},
};

// The keeper goes into a persistent copy of room 0 and is left there (made
// not persistent); back in room 0 a second keeper of the same id is placed,
// binds a method to itself, and is carried into the copy, where the first
// keeper takes its members. The method's self is the carried keeper: it
// stays while the method does, and is collected once the method goes.
struct CarryHolderTest : CarryTest, ::testing::WithParamInterface<Holder> {};

TEST_P(CarryHolderTest, CarriedInstanceTakenOverStaysWhileAMethodBoundToItDoes)
{
    Load();
    const Holder& h = GetParam();
    {
        ConsoleCapture consoles;
        Run_Start();
        const int32_t twin = Room_Duplicate(0);
        ASSERT_GE(twin, 0);
        Room_Get(twin)->m_persistent = true;
        Command_RoomGoto(twin);
        Frame();
        CInstance* first = Instance_FindById(100001);
        ASSERT_NE(first, nullptr);
        first->m_instanceFlags &= ~INSTANCE_PERSISTENT;
        Command_RoomGoto(0);
        Frame();
        CInstance* second = Instance_FindById(100001);
        ASSERT_NE(second, nullptr);
        ASSERT_NE(second, first);
        RValue method = CallBuiltin("method", {testval::Num(-1), testval::Num(Function_FindBuiltin("method"))}, second);
        ASSERT_EQ(KindOf(&method), static_cast<uint32_t>(VALUE_STRUCT));
        ASSERT_EQ(static_cast<CScriptRef*>(method.pObj)->m_boundSelf.pObj, second);
        h.keep(second, method);

        Command_RoomGoto(twin);
        for (int frame = 0; frame < 3; ++frame) Frame();
        ASSERT_EQ(g_RunState.roomIndex, twin);
        EXPECT_EQ(Instance_FindById(100001), first);
        EXPECT_TRUE(g_RunRoom->m_active.Contains(first));
        EXPECT_FALSE(g_RunRoom->m_active.Contains(second));
        EXPECT_TRUE(InTable(second));

        h.drop(first);
        for (int frame = 0; frame < 3; ++frame) Frame();
        EXPECT_FALSE(InTable(second));
        Run_GameEndBuiltin(0);
        Run_Frame();
        EXPECT_EQ(g_RunState.running, 0);
        EXPECT_EQ(std::string(consoles.error.Text()), std::string());
    }
}

INSTANTIATE_TEST_SUITE_P(Holders, CarryHolderTest, ::testing::ValuesIn(kHolders),
                         [](const ::testing::TestParamInfo<Holder>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

}  // namespace
