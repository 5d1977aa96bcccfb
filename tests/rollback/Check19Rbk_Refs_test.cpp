// References to data structures and assets held by managed instances through
// a running sync test, whose every frame loads a saved state again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RollCheck.h"
#include "TestValues.h"
#include "core/Conversions.h"
#include "objects/Instance.h"
#include "rollback/Rollback_Session.h"
#include "rooms/Layer.h"

using namespace rollcheck;
using testval::Num;

namespace {

std::function<void()> s_check19RefsUpdate;
void Check19Rbk_RefsUpdate()
{
    if (s_check19RefsUpdate) s_check19RefsUpdate();
}

struct Check19RbkRefs : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        Layer_CreateInRoom(room, 0, "Instances");
    }
    void TearDown() override
    {
        s_check19RefsUpdate = nullptr;
        GameTest::TearDown();
    }
    static double Real19(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, args);
        const double v = RValue_ToReal(&r);
        RValue_Release(&r);
        return v;
    }
};

// A list, a map and a sprite a managed instance holds keep their references
// through every load; a reference to another managed instance still follows
// that instance. Before, any reference that was not an instance id read back
// as undefined.
TEST_F(Check19RbkRefs, DataStructureAndAssetReferencesSurviveTheLoads)
{
    CInstance* ship = Create(0);
    CInstance* rock = Create(1);
    RValue list = CallBuiltin("ds_list_create", {});
    RValue map = CallBuiltin("ds_map_create", {});
    ASSERT_EQ(KindOf(&list), VALUE_REF);
    SetValue(ship, "lst", list);
    SetValue(ship, "map", map);
    RValue sprite;
    RValue_InitRef(&sprite, REFTYPE_SPRITE, 0);
    SetValue(ship, "spr", sprite);
    RValue target;
    RValue_InitRef(&target, REFTYPE_INSTANCE, rock->m_id);
    Put(ship, "target", target);
    // Each frame adds to the list through the member.
    s_check19RefsUpdate = [&] {
        RValue* held = Member(ship, "lst");
        if (held && KindOf(held) == VALUE_REF) Call("ds_list_add", {*held, Num(1)});
    };

    ConsoleCapture quiet;
    Call("rollback_create_game", {Num(1)});
    g_RollbackRunnerSteps.update = Check19Rbk_RefsUpdate;
    testing::internal::CaptureStderr();
    for (int32_t f = 0; f < 6; ++f) {
        Rollback_FrameHook();
        UpdateActiveLists();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(g_Rollback.running);
    auto* sync = dynamic_cast<SyncTestBackend*>(g_RollbackSession->backend);
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->Mismatches(), 0) << err;

    struct Case {
        const char* member;
        const RValue* was;
    };
    const Case cases[] = {{"lst", &list}, {"map", &map}, {"spr", &sprite}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        const RValue* now = Member(ship, c.member);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(KindOf(now), VALUE_REF);
        EXPECT_EQ(now->bits, c.was->bits);
    }
    const RValue* t = Member(ship, "target");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(KindOf(t), VALUE_REF);
    EXPECT_EQ(static_cast<int32_t>(t->v64 & 0xFFFFFFFF), rock->m_id);
    // The list is not saved with the state: every run of a frame added to it.
    EXPECT_GT(Real19("ds_list_size", {list}), 0);
    Call("rollback_leave_game", {});
    Rollback_FrameHook();
    Call("ds_list_destroy", {list});
    Call("ds_map_destroy", {map});
    RValue_Release(&list);
    RValue_Release(&map);
}

// The reference check after a room change warns only about instances a state
// cannot carry, not about a list a persistent instance holds.
TEST_F(Check19RbkRefs, TheReferenceCheckLeavesDataStructuresAlone)
{
    CInstance* ship = Create(0);
    ship->m_instanceFlags |= INSTANCE_PERSISTENT;
    RValue list = CallBuiltin("ds_list_create", {});
    SetValue(ship, "lst", list);
    RValue gone;
    RValue_InitRef(&gone, REFTYPE_INSTANCE, 987654);
    Put(ship, "gone", gone);
    ConsoleCapture out;
    Rollback_CheckReferences();
    EXPECT_EQ(Count(out.error.Text(), "Warning! Object referenced"), 1u) << out.error.Text();
    Call("ds_list_destroy", {list});
    RValue_Release(&list);
}

// Player preferences are written in the same form: a list or sprite in them
// comes back as that list or sprite, not as an instance reference.
TEST_F(Check19RbkRefs, PreferencesKeepTheirReferences)
{
    RValue prefs;
    RValue_InitUndefined(&prefs);
    ZBObjectBase* p = RValue_SetNewStruct(&prefs);
    RValue list;
    RValue_InitRef(&list, REFTYPE_DS_LIST, 7);
    RValue sprite;
    RValue_InitRef(&sprite, REFTYPE_SPRITE, 3);
    p->AddRValue("lst", &list, PROP_DEFAULT);
    p->AddRValue("spr", &sprite, PROP_DEFAULT);
    ConsoleCapture quiet;
    Call("rollback_use_player_prefs", {prefs});
    Call("rollback_create_game", {Num(1)});
    RValue back = CallBuiltin("rollback_get_player_prefs", {Num(0)});
    ASSERT_EQ(KindOf(&back), VALUE_STRUCT);
    for (const auto& [name, was] : {std::pair<const char*, const RValue*>{"lst", &list}, {"spr", &sprite}}) {
        SCOPED_TRACE(name);
        const RValue* now = back.pObj->FindValue(name);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(KindOf(now), VALUE_REF);
        EXPECT_EQ(now->bits, was->bits);
    }
    RValue_Release(&back);
    RValue_Release(&prefs);
    Call("rollback_leave_game", {});
    Rollback_FrameHook();
}

}  // namespace
