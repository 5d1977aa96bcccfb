// A method bound to an instance that was destroyed and swept from the room
// still runs with it as self. instance_change called so into an object that
// uses physics makes that instance no body in the running room's world: the
// room no longer holds it, so nothing would take the body away with the room.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "PhysicsGame.h"
#include "core/GC.h"

using namespace objtest;
using namespace phytest;

namespace Ck48Leads2Change {

// An 8 x 8 box shape for the object type.
void Ck48Leads2Change_BoxShape(int32_t index)
{
    CObjectType* t = Object_FindByIndex(index);
    t->m_usesPhysics = true;
    t->m_physicsShape = 1;
    t->m_physicsDensity = 1;
    const std::vector<PhysicsVertex> v = {{-4, -4}, {4, -4}, {4, 4}, {-4, 4}};
    free(t->m_physicsVertices);
    t->m_physicsVertices = static_cast<PhysicsVertex*>(malloc(v.size() * sizeof(PhysicsVertex)));
    std::copy(v.begin(), v.end(), t->m_physicsVertices);
    t->m_physicsVertexCount = int32_t(v.size());
    t->m_spriteIndex = 0;
}

struct Ck48Leads2ChangeOutsideRoomTest : PhysicsTest {
    void SetUp() override
    {
        PhysicsTest::SetUp();
        EnterBuiltinArea(BUILTIN_AREA_MATH);
        EnterBuiltinArea(BUILTIN_AREA_MISC);
        ASSERT_TRUE(LoadGame({ObjectDef("obj_plain"), ObjectDef("obj_body")}));
        Ck48Leads2Change_BoxShape(1);
        MakeWorld();
    }
    // A method of instance_change bound to the instance, kept as a global
    // keeps it (a root of the collector).
    RValue Bind(CInstance* self)
    {
        RValue m;
        RValue_InitUndefined(&m);
        EXPECT_EQ(ReportedScriptError([&] {
                      m = CallBuiltin("method", {Num(self->m_id), Num(Function_FindBuiltin("instance_change"))});
                  }),
                  "");
        EXPECT_EQ(KindOf(&m), static_cast<uint32_t>(VALUE_STRUCT));
        if (KindOf(&m) == VALUE_STRUCT) GC_AddRoot(m.pObj);
        return m;
    }
    static void Unbind(RValue& m)
    {
        if (KindOf(&m) == VALUE_STRUCT) GC_RemoveRoot(m.pObj);
        RValue_Release(&m);
    }
    // The kept method called with (obj, false), as game code would.
    static void CallKept(const RValue& m, int32_t obj)
    {
        RValue method;
        RValue_InitUndefined(&method);
        RValue_Assign(&method, &m);
        RValue array = CallBuiltin("array_create", {Num(0)});
        for (double a : {double(obj), 0.0}) {
            RValue held;
            RValue_InitUndefined(&held);
            RValue_Assign(&held, &array);
            RValue pushed = CallBuiltin("array_push", {held, Num(a)});
            RValue_Release(&pushed);
        }
        RValue r;
        RValue_InitUndefined(&r);
        EXPECT_EQ(ReportedScriptError([&] { r = CallBuiltin("method_call", {method, array}); }), "");
        RValue_Release(&r);
    }
};

TEST_F(Ck48Leads2ChangeOutsideRoomTest, ASweptInstanceChangedByItsBoundMethodGetsNoBody)
{
    CInstance* live = Create(0, 50, 50);
    CInstance* gone = Create(0, 100, 50);
    ASSERT_TRUE(g_GCEnabled);
    UpdateActiveLists();
    const int32_t bodies = Physics_CurrentWorld()->m_world.GetBodyCount();
    RValue liveChange = Bind(live);
    RValue goneChange = Bind(gone);

    // A live instance changed so gets its body.
    CallKept(liveChange, 1);
    EXPECT_NE(Body(live), nullptr);
    EXPECT_EQ(Physics_CurrentWorld()->m_world.GetBodyCount(), bodies + 1);

    RValue r = CallBuiltin("instance_destroy", {}, gone, gone);
    RValue_Release(&r);
    room->RemoveDestroyedInstances(false);
    ASSERT_EQ(Instance_FindById(gone->m_id), nullptr);

    // The collector has not run: the instance is whole, as while a method
    // bound to it is held.
    CallKept(goneChange, 1);
    EXPECT_EQ(gone->m_objectIndex, 1);
    EXPECT_EQ(Body(gone), nullptr);
    EXPECT_EQ(Physics_CurrentWorld()->m_world.GetBodyCount(), bodies + 1);
    Step();
    Unbind(goneChange);
    Unbind(liveChange);
    GC_Collect();
    Step();
    EXPECT_EQ(Physics_CurrentWorld()->m_world.GetBodyCount(), bodies + 1);
}

}  // namespace Ck48Leads2Change
