// The instance built-ins through the built-in table: creation and its
// failures, destroy, exists/number/find order, nearest/furthest, copy and
// change, deactivation and activation by target and region; and the
// variable layer's instance hooks.
#include "BuiltinVar_Support.h"
#include "Builtins.h"
#include "core/Code_Function.h"
#include "core/Code_Variable.h"
#include "core/GC.h"
#include "core/Variable.h"
#include "objects/Command_Instance.h"
#include "objects/Object_Class.h"
#include "objects/Instance_Variables.h"
#include "objects/Function_Instance.h"
#include "objects/Function_ObjectAssets.h"
#include "ConsoleCapture.h"
#include "TestValues.h"

using testval::Num;
using testval::Undef;

// The variable layer's target functions (its header's target constants clash
// with the iterator's, which the test game includes).
bool Variable_SetValueOnId(int32_t target, int32_t id, int32_t arrayIndex, RValue* value);
bool Variable_GetValueOnId(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool prepareWrite, bool grow);
bool Variable_GetValueOnIdChecked(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool prepareWrite,
                                  bool grow);
const char* Variable_GetTargetName(CInstance* self, CInstance* other, int32_t target);

using namespace objtest;

namespace {

void InstanceFnNop(CInstance*, CInstance*) {}

// Create writes a member so the tests can see the order of events and writes.
void CreateMark(CInstance* self, CInstance*)
{
    LogEvent(self, nullptr);
    RValue v;
    RValue_InitReal(&v, 1);
    RValue_Assign(self->SlotById(Code_Variable_Lookup("created")), &v);
}

struct InstanceFns : BuiltinVarTest {
    void SetUp() override
    {
        BuiltinVarTest::SetUp();
        // 0 base (Create, PreCreate, Destroy, CleanUp), 1 child of base, 2 other
        ASSERT_TRUE(LoadGame({ObjectDef{"base",
                                        -1,
                                        {{EVENT_CREATE, 0, CreateMark},
                                         {EVENT_PRECREATE, 0, LogEvent},
                                         {EVENT_DESTROY, 0, LogEvent},
                                         {EVENT_CLEANUP, 0, LogEvent}}},
                              ObjectDef{"child", 0}, ObjectDef{"other", -1, {{EVENT_STEP, 0, InstanceFnNop}}}}));
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
    }
    void TearDown() override
    {
        Function_Free();
        g_InstanceVariableServices = {};
        g_InstanceBuiltinServices = {};
        BuiltinVarTest::TearDown();
    }

    RValue Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr, CInstance* other = nullptr)
    {
        return CallBuiltin(name, std::move(args), self, other);
    }
    // An instance result's id; -4 for noone (a real), else a failure.
    static int32_t IdOf(const RValue& r)
    {
        if ((r.kind & KIND_MASK) == VALUE_REF) return static_cast<int32_t>(r.v64 & 0xFFFFFFFF);
        if ((r.kind & KIND_MASK) == VALUE_NUMBER) return static_cast<int32_t>(r.val);
        ADD_FAILURE() << "not an instance result";
        return 0;
    }
    CInstance* At(int32_t obj, float x, float y) { return Command_Create(obj, x, y, 0, nullptr, nullptr); }
};

}  // namespace

TEST_F(InstanceFns, CreateDepthRunsCreateBeforeReturningAndTakesAStruct)
{
    RValue vars;
    ZBObjectBase* s = RValue_SetNewStruct(&vars);
    RValue seven = Num(7);
    RValue_Assign(s->SlotById(Code_Variable_Lookup("speedy")), &seven);
    RValue copy;
    RValue_CopyConstruct(&copy, &vars);
    RValue r = Call("instance_create_depth", {Num(5), Num(6), Num(-10), Num(0), copy});
    RValue_Release(&vars);
    CInstance* i = Instance_FindById(IdOf(r));
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(RValue_GetKind(&r), VALUE_REF);
    EXPECT_STREQ(RefType_Name(static_cast<uint32_t>(r.v64 >> 32)), "instance");
    EXPECT_EQ(i->m_x, 5.0f);
    EXPECT_EQ(i->m_depth, -10.0f);
    EXPECT_TRUE(i->m_instanceFlags & INSTANCE_CREATED);
    std::string id = std::to_string(i->m_id);
    EXPECT_EQ(Log(), (std::vector<std::string>{"base:14:0:" + id, "base:0:0:" + id}));
    EXPECT_EQ(i->SlotById(Code_Variable_Lookup("created"))->val, 1.0);
    EXPECT_EQ(i->SlotById(Code_Variable_Lookup("speedy"))->val, 7.0);
}

// Members named like built-in variables go through those variables.
TEST_F(InstanceFns, CreationStructSetsBuiltInVariables)
{
    RValue vars;
    ZBObjectBase* s = RValue_SetNewStruct(&vars);
    RValue fifty = Num(50), three = Num(3);
    RValue_Assign(s->SlotById(Code_Variable_Lookup("x")), &fifty);
    RValue_Assign(s->SlotById(Code_Variable_Lookup("speed")), &three);
    RValue copy;
    RValue_CopyConstruct(&copy, &vars);
    RValue r = Call("instance_create_depth", {Num(5), Num(6), Num(0), Num(2), copy});
    RValue_Release(&vars);
    CInstance* i = Instance_FindById(IdOf(r));
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->m_x, 50.0f);
    EXPECT_EQ(i->m_y, 6.0f);
    EXPECT_EQ(i->m_speed, 3.0f);
    EXPECT_EQ(i->m_hspeed, 3.0f);
}

TEST_F(InstanceFns, CreationFailures)
{
    // An unknown object: the report, and instance -1 while reports return.
    EXPECT_EQ(ReportOf([&] { Call("instance_create_depth", {Num(0), Num(0), Num(0), Num(42)}); }),
              "Creating instance for non-existing object: 42");
    g_ErrorSuppress = true;
    RValue r = Call("instance_create_depth", {Num(0), Num(0), Num(0), Num(42)});
    EXPECT_EQ(RValue_GetKind(&r), VALUE_REF);
    EXPECT_EQ(IdOf(r), -1);
    g_ErrorSuppress = false;
    // The fifth argument must be a struct.
    EXPECT_EQ(ReportOf([&] { Call("instance_create_depth", {Num(0), Num(0), Num(0), Num(0), Num(3)}); }),
              "argument 5 needs to be a struct");
    // No layers: by name reported, by id logged; both give instance -4.
    RValue name;
    RValue_InitString(&name, "Instances");
    EXPECT_EQ(ReportOf([&] { Call("instance_create_layer", {Num(0), Num(0), name, Num(0)}); }),
              "instance_create_layer :: specified layer \"Instances\" does not exist");
    ConsoleCapture capture;
    r = Call("instance_create_layer", {Num(0), Num(0), Num(3), Num(0)});
    EXPECT_EQ(RValue_GetKind(&r), VALUE_REF);
    EXPECT_EQ(IdOf(r), -4);
    EXPECT_STREQ(capture.error.Text(), "Specified layer does not exist\n");
    // An unknown object is reported before the layer is looked for.
    RValue_InitString(&name, "Instances");
    EXPECT_EQ(ReportOf([&] { Call("instance_create_layer", {Num(0), Num(0), name, Num(12)}); }),
              "Creating instance for non-existing object: 12");
    {
        ConsoleCapture layerless;
        EXPECT_EQ(ReportOf([&] { Call("instance_create_layer", {Num(0), Num(0), Num(3), Num(12)}); }),
                  "Creating instance for non-existing object: 12");
        EXPECT_STREQ(layerless.error.Text(), "");
    }
    // Without a room nothing is made.
    g_RunRoom = nullptr;
    r = Call("instance_create_depth", {Num(0), Num(0), Num(0), Num(0)});
    EXPECT_EQ(IdOf(r), -1);
    g_RunRoom = room;
}

TEST_F(InstanceFns, DestroyWithAndWithoutEvents)
{
    CInstance* a = At(0, 0, 0);
    CInstance* b = At(1, 0, 0);
    CInstance* c = At(2, 0, 0);
    Log().clear();
    Call("instance_destroy", {}, a);  // self, with Destroy
    EXPECT_TRUE(a->m_instanceFlags & INSTANCE_DESTROYED);
    std::string ida = std::to_string(a->m_id);
    EXPECT_EQ(Log(), (std::vector<std::string>{"base:1:0:" + ida, "base:12:0:" + ida}));
    Log().clear();
    Call("instance_destroy", {}, a);  // a second time does nothing
    EXPECT_TRUE(Log().empty());
    Call("instance_destroy", {Num(b->m_id), Num(0)});  // CleanUp only
    EXPECT_EQ(Log(), (std::vector<std::string>{"base:12:0:" + std::to_string(b->m_id)}));
    EXPECT_TRUE(b->m_instanceFlags & INSTANCE_DESTROYED);
    RValue* none = nullptr;
    Instance_Destroy(nullptr, nullptr, 1, (none = new RValue(Num(2)), &none));
    delete none;
    EXPECT_TRUE(c->m_instanceFlags & INSTANCE_DESTROYED);
    EXPECT_EQ(room->m_destroyedCount, 3);
}

TEST_F(InstanceFns, ManagedDestroyWaitsForTheRollbackFrame)
{
    CInstance* a = At(0, 0, 0);
    a->m_instanceFlags |= INSTANCE_MANAGED;
    g_InstanceBuiltinServices.rollbackActive = [] { return true; };
    g_InstanceBuiltinServices.rollbackFrame = []() -> int64_t { return 77; };
    Log().clear();
    Call("instance_destroy", {Num(a->m_id)});
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(a->m_instanceFlags & INSTANCE_DESTROY_PENDING);
    EXPECT_TRUE(a->m_instanceFlags & INSTANCE_DESTROY_WITH_EVENT);
    EXPECT_EQ(a->m_destroyFrame, 77);
    EXPECT_EQ(room->m_pendingDestroyCount, 1);
    RValue r = Call("instance_exists", {Num(a->m_id)});
    EXPECT_EQ(r.val, 0.0);
}

// A managed instance made while the rollback session forbids changes to
// managed objects is reported, and made all the same.
TEST_F(InstanceFns, ManagedCreationWhileLockedIsReported)
{
    CObjectType* type = Object_FindByIndex(2);
    ASSERT_NE(type, nullptr);
    type->m_flags |= OBJECT_MANAGED;
    g_ManagedLockDepth = 1;
    const char* reason = g_ManagedLockReason;
    g_ManagedLockReason = "Managed object can't be changed during the draw event";
    const int32_t before = room->m_active.count;
    EXPECT_EQ(ReportOf([&] { At(2, 0, 0); }),
              "Unable to create managed object during draw or destroy event and before the rollback start event. "
              "Managed object can't be changed during the draw event");
    EXPECT_EQ(room->m_active.count, before + 1);
    g_ManagedLockDepth = 0;
    EXPECT_EQ(ReportOf([&] { At(2, 0, 0); }), "");
    g_ManagedLockReason = reason;
    type->m_flags &= ~OBJECT_MANAGED;
}

TEST_F(InstanceFns, ExistsNumberAndFindSkipDeadInstances)
{
    CInstance* a = At(0, 0, 0);
    CInstance* b = At(1, 0, 0);
    CInstance* c = At(0, 0, 0);
    At(2, 0, 0);
    struct Case {
        const char* name;
        std::vector<double> args;
        double expect;  // a real, or the id of an instance result
    };
    auto run = [&](const std::vector<Case>& cases) {
        for (const Case& k : cases) {
            std::vector<RValue> args;
            for (double d : k.args) args.push_back(Num(d));
            RValue r = Call(k.name, args, a);
            SCOPED_TRACE(std::string(k.name) + "(" + std::to_string(k.args[0]) + ")");
            EXPECT_EQ(IdOf(r), static_cast<int32_t>(k.expect));
        }
    };
    run({{"instance_number", {0}, 3}, {"instance_number", {1}, 1}, {"instance_number", {-3}, 4},
         {"instance_number", {-1}, 1}, {"instance_number", {-2}, 0}, {"instance_exists", {0}, 1},
         {"instance_exists", {-4}, 0}, {"instance_find", {0, 0}, double(a->m_id)},
         {"instance_find", {0, 1}, double(b->m_id)},  // creation order, descendants included
         {"instance_find", {0, 2}, double(c->m_id)}, {"instance_find", {0, 3}, -4}, {"instance_find", {0, -1}, -4},
         {"instance_find", {-3, 1}, double(b->m_id)}});
    a->Deactivate();
    Call("instance_destroy", {Num(c->m_id)});
    run({{"instance_number", {0}, 1}, {"instance_find", {0, 0}, double(b->m_id)},
         {"instance_exists", {double(c->m_id)}, 0}, {"instance_exists", {double(b->m_id)}, 1}});
    // Not a target: undefined and other kinds of reference.
    RValue u;
    RValue_InitUndefined(&u);
    EXPECT_EQ(Call("instance_exists", {u}).val, 0.0);
    RValue sprite;
    RValue_InitRef(&sprite, 0x1000001, 0);
    EXPECT_EQ(Call("instance_exists", {sprite}).val, 0.0);
    RValue object;
    RValue_InitRef(&object, 0x1000000, 1);
    EXPECT_EQ(Call("instance_exists", {object}).val, 1.0);
    EXPECT_EQ(Instance_Exists(b, nullptr, -1), 1);
    EXPECT_EQ(Instance_Exists(b, nullptr, -2), 0);
    EXPECT_EQ(Instance_Exists(nullptr, nullptr, 0), 1);
}

TEST_F(InstanceFns, NearestAndFurthestKeepTheFirstOfEqualDistances)
{
    CInstance* a = At(0, 10, 0);
    CInstance* b = At(1, -10, 0);  // the same distance from the origin as a
    CInstance* c = At(2, 0, 30);
    CInstance* d = At(0, 0, -30);
    EXPECT_EQ(IdOf(Call("instance_nearest", {Num(0), Num(0), Num(0)})), a->m_id);
    EXPECT_EQ(IdOf(Call("instance_nearest", {Num(-9), Num(0), Num(0)})), b->m_id);
    EXPECT_EQ(IdOf(Call("instance_furthest", {Num(0), Num(0), Num(-3)})), c->m_id);
    EXPECT_EQ(IdOf(Call("instance_furthest", {Num(0), Num(0), Num(0)})), d->m_id);
    EXPECT_EQ(IdOf(Call("instance_nearest", {Num(0), Num(0), Num(a->m_id)})), -4);  // ids give noone
    a->m_instanceFlags |= INSTANCE_DESTROYED;
    EXPECT_EQ(IdOf(Call("instance_nearest", {Num(0), Num(0), Num(-3)})), b->m_id);
    EXPECT_EQ(IdOf(Call("instance_nearest", {Num(0), Num(0), Num(2)})), c->m_id);
    EXPECT_EQ(IdOf(Call("instance_nearest", {Num(0), Num(0), Num(77)})), -4);
    // instance_id_get counts every instance on the active list.
    EXPECT_EQ(Call("instance_id_get", {Num(0)}).val, a->m_id);
    EXPECT_EQ(Call("instance_id_get", {Num(3)}).val, d->m_id);
    EXPECT_EQ(Call("instance_id_get", {Num(4)}).val, -4.0);
}

// The squared distances are single precision: 8193² and 8193² + 1 are the
// same float, so the first of the two in list order wins either way.
TEST_F(InstanceFns, NearestAndFurthestCompareSinglePrecisionDistances)
{
    CInstance* far1 = At(2, 8193, 0);
    At(2, 8193, 1);
    EXPECT_EQ(IdOf(Call("instance_furthest", {Num(0), Num(0), Num(2)})), far1->m_id);
    CInstance* near1 = At(0, 8193, 1);
    At(0, 8193, 0);
    EXPECT_EQ(IdOf(Call("instance_nearest", {Num(0), Num(0), Num(0)})), near1->m_id);
}

TEST_F(InstanceFns, CopyKeepsVariablesWithANewId)
{
    CInstance* a = At(0, 3, 4);
    RValue v = Num(9);
    RValue_Assign(a->SlotById(Code_Variable_Lookup("hp")), &v);
    Log().clear();
    RValue r = Call("instance_copy", {Num(0)}, a);
    CInstance* c = Instance_FindById(IdOf(r));
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, a);
    EXPECT_EQ(c->m_id, g_InstanceIdCounter);
    EXPECT_EQ(c->m_x, 3.0f);
    EXPECT_EQ(c->SlotById(Code_Variable_Lookup("hp"))->val, 9.0);
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(room->m_active.Contains(c));
    r = Call("instance_copy", {Num(1)}, a);
    EXPECT_EQ(Log().size(), 2u);  // PreCreate and Create on the copy
    EXPECT_EQ(ReportOf([&] { Call("instance_copy", {Num(0)}, nullptr); }),
              "instance_copy : source is not an instance");
    g_RunRoom = nullptr;
    EXPECT_EQ(Call("instance_copy", {Num(0)}, a).val, -1.0);
    g_RunRoom = room;
}

TEST_F(InstanceFns, ReparentingAndDeletingTypesMoveInstancesBetweenTheAncestorsLists)
{
    // A type given another parent at run time: its instances leave the old
    // ancestors' lists (none keeps one the room then frees) and join the new
    // ones', so that the parents count and visit them.
    Function_AddArea(BUILTIN_AREA_RESOURCE);
    ObjectAssets_RegisterBuiltins();
    CObjectType* base = Object_FindByIndex(0);
    CInstance* c = At(1, 0, 0);
    CInstance* o = At(2, 0, 0);
    const double before = Call("instance_number", {Num(0)}).val;
    Call("object_set_parent", {Num(1), Num(-1)});
    EXPECT_FALSE(base->m_instancesRecursive.Contains(c));
    EXPECT_EQ(Call("instance_number", {Num(0)}).val, before - 1);
    Call("object_set_parent", {Num(2), Num(0)});
    EXPECT_TRUE(base->m_instancesRecursive.Contains(o));
    EXPECT_EQ(Call("instance_number", {Num(0)}).val, before);
    Call("object_set_parent", {Num(2), Num(-1)});
    EXPECT_FALSE(base->m_instancesRecursive.Contains(o));
    Call("instance_destroy", {}, c);
    room->RemoveDestroyedInstances(false);
    for (CInstance* i : base->m_instancesRecursive) EXPECT_NE(i, c);
    // A type between them deleted: the instances of its children leave the
    // ancestors' lists with its own.
    Call("object_set_parent", {Num(1), Num(0)});
    Call("object_set_parent", {Num(2), Num(1)});
    EXPECT_TRUE(base->m_instancesRecursive.Contains(o));
    Call("object_delete", {Num(1)});
    EXPECT_FALSE(base->m_instancesRecursive.Contains(o));
    EXPECT_EQ(Call("instance_number", {Num(0)}).val, before - 1);
}

TEST_F(InstanceFns, CopyOfADeactivatedInstanceIsActive)
{
    // Code still running on a deactivated instance (a method bound to it)
    // copies it: the copy is a live instance of the active list, and
    // deactivating and activating it again moves it between the lists.
    CInstance* a = At(0, 0, 0);
    Call("instance_deactivate_object", {Num(a->m_id)});
    UpdateActiveLists();
    CInstance* c = Instance_FindById(IdOf(Call("instance_copy", {Num(0)}, a)));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(room->m_active.Contains(c));
    EXPECT_EQ(c->m_instanceFlags & (INSTANCE_DEACTIVATED | INSTANCE_ON_INACTIVE_LIST), 0);
    EXPECT_EQ(Call("instance_number", {Num(0)}).val, 1.0);
    const int32_t inactive = room->m_inactive.count;
    Call("instance_deactivate_object", {Num(c->m_id)});
    UpdateActiveLists();
    EXPECT_FALSE(room->m_active.Contains(c));
    EXPECT_TRUE(room->m_inactive.Contains(c));
    Call("instance_activate_object", {Num(c->m_id)});
    UpdateActiveLists();
    EXPECT_TRUE(room->m_active.Contains(c));
    EXPECT_EQ(room->m_inactive.count, inactive);
    EXPECT_TRUE(room->m_inactive.Contains(a));
}

TEST_F(InstanceFns, ChangeObject)
{
    CInstance* a = At(0, 0, 0);
    Log().clear();
    Call("instance_change", {Num(2), Num(0)}, a);
    EXPECT_EQ(a->m_objectIndex, 2);
    EXPECT_TRUE(Log().empty());
    Call("instance_change", {Num(0), Num(1)}, a);  // events of the old object, then the new
    std::string id = std::to_string(a->m_id);
    EXPECT_EQ(Log(), (std::vector<std::string>{"base:14:0:" + id, "base:0:0:" + id}));
    EXPECT_EQ(ReportOf([&] { Call("instance_change", {Num(50), Num(0)}, a); }),
              "Asking to change into non-existing object: 50");
}

// Before the lists catch up, a changed instance counts for its new object
// (and its ancestors) and no longer for its old one.
TEST_F(InstanceFns, NumberCountsAChangeAtOnce)
{
    CInstance* a = At(0, 0, 0);
    At(2, 0, 0);
    Call("instance_change", {Num(2), Num(0)}, a);
    EXPECT_EQ(Call("instance_number", {Num(2)}).val, 2.0);
    EXPECT_EQ(Call("instance_number", {Num(0)}).val, 0.0);
    EXPECT_EQ(Call("instance_number", {Num(-3)}).val, 2.0);
    CInstance* b = At(0, 0, 0);
    Call("instance_change", {Num(1), Num(0)}, b);  // into a child of base
    EXPECT_EQ(Call("instance_number", {Num(0)}).val, 1.0);
    EXPECT_EQ(Call("instance_number", {Num(1)}).val, 1.0);
    UpdateActiveLists();
    EXPECT_EQ(Call("instance_number", {Num(2)}).val, 2.0);
    EXPECT_EQ(Call("instance_number", {Num(0)}).val, 1.0);
    EXPECT_EQ(Call("instance_number", {Num(1)}).val, 1.0);
}

TEST_F(InstanceFns, DeactivateAndActivateARegion)
{
    g_InstanceVariableServices.computeBoundingBox = [](CInstance* i, bool) {
        i->m_bboxLeft = i->m_x - 5;
        i->m_bboxRight = i->m_x + 5;
        i->m_bboxTop = i->m_y - 5;
        i->m_bboxBottom = i->m_y + 5;
        i->m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    };
    CInstance* in = At(0, 50, 50);
    CInstance* edge = At(0, 104, 50);  // its box touches the region
    CInstance* out = At(2, 300, 300);
    CInstance* caller = At(2, 60, 60);
    // Inside = true: those touching the region; notme keeps the caller active.
    Call("instance_deactivate_region", {Num(0), Num(0), Num(100), Num(100), Num(1), Num(1)}, caller);
    EXPECT_TRUE(in->m_instanceFlags & INSTANCE_DEACTIVATED);
    EXPECT_TRUE(edge->m_instanceFlags & INSTANCE_DEACTIVATED);
    EXPECT_FALSE(out->m_instanceFlags & INSTANCE_DEACTIVATED);
    EXPECT_FALSE(caller->m_instanceFlags & INSTANCE_DEACTIVATED);
    EXPECT_EQ(Call("instance_number", {Num(0)}).val, 0.0);
    UpdateActiveLists();
    EXPECT_TRUE(room->m_inactive.Contains(in));
    // Activation by region without sprites uses the position: edge's x is outside.
    Call("instance_activate_region", {Num(0), Num(0), Num(100), Num(100), Num(1)});
    EXPECT_FALSE(in->m_instanceFlags & INSTANCE_DEACTIVATED);
    EXPECT_TRUE(edge->m_instanceFlags & INSTANCE_DEACTIVATED);
    EXPECT_EQ(Call("instance_number", {Num(0)}).val, 1.0);  // activated this step
    UpdateActiveLists();
    EXPECT_TRUE(room->m_active.Contains(in));
    // Inside = false: those wholly outside.
    Call("instance_deactivate_region", {Num(0), Num(0), Num(100), Num(100), Num(0), Num(0)}, caller);
    EXPECT_TRUE(out->m_instanceFlags & INSTANCE_DEACTIVATED);
    EXPECT_FALSE(in->m_instanceFlags & INSTANCE_DEACTIVATED);
    UpdateActiveLists();
    Call("instance_activate_all", {});
    for (CInstance* i : {in, edge, out, caller}) EXPECT_FALSE(i->m_instanceFlags & INSTANCE_DEACTIVATED);
    UpdateActiveLists();
    EXPECT_EQ(room->m_inactive.count, 0);
}

TEST_F(InstanceFns, DeactivateAndActivateByTarget)
{
    CInstance* a = At(0, 0, 0);
    CInstance* b = At(1, 0, 0);
    CInstance* c = At(2, 0, 0);
    Call("instance_deactivate_all", {Num(1)}, c);
    EXPECT_TRUE(a->m_instanceFlags & INSTANCE_DEACTIVATED);
    EXPECT_TRUE(b->m_instanceFlags & INSTANCE_DEACTIVATED);
    EXPECT_FALSE(c->m_instanceFlags & INSTANCE_DEACTIVATED);
    UpdateActiveLists();
    Call("instance_activate_object", {Num(1)});
    EXPECT_FALSE(b->m_instanceFlags & INSTANCE_DEACTIVATED);
    EXPECT_TRUE(a->m_instanceFlags & INSTANCE_DEACTIVATED);
    Call("instance_activate_object", {Num(a->m_id)});
    EXPECT_FALSE(a->m_instanceFlags & INSTANCE_DEACTIVATED);
    UpdateActiveLists();
    Call("instance_deactivate_object", {Num(0)});
    EXPECT_TRUE(a->m_instanceFlags & INSTANCE_DEACTIVATED);
    EXPECT_TRUE(b->m_instanceFlags & INSTANCE_DEACTIVATED);
    EXPECT_FALSE(c->m_instanceFlags & INSTANCE_DEACTIVATED);
    Call("instance_activate_object", {Num(-3)});
    EXPECT_FALSE(a->m_instanceFlags & INSTANCE_DEACTIVATED);
}

TEST_F(InstanceFns, VariableLayerReachesInstancesByTarget)
{
    CInstance* a = At(0, 0, 0);
    CInstance* b = At(1, 0, 0);
    int32_t hp = Code_Variable_Lookup("hp");
    RValue v = Num(5);
    EXPECT_TRUE(Variable_SetValueOnId(0, hp, NO_ARRAY_INDEX, &v));  // the object and its descendants
    EXPECT_EQ(a->SlotById(hp)->val, 5.0);
    EXPECT_EQ(b->SlotById(hp)->val, 5.0);
    RValue out;
    RValue_InitUnset(&out);
    v = Num(8);
    EXPECT_TRUE(Variable_SetValueOnId(b->m_id, hp, NO_ARRAY_INDEX, &v));
    EXPECT_TRUE(Variable_GetValueOnId(b->m_id, hp, NO_ARRAY_INDEX, &out, false, false));
    EXPECT_EQ(out.val, 8.0);
    EXPECT_TRUE(Variable_GetValueOnIdChecked(1, hp, NO_ARRAY_INDEX, &out, false, false));
    EXPECT_EQ(out.val, 8.0);
    EXPECT_STREQ(Variable_GetTargetName(nullptr, nullptr, 1), "child");
}

// method binds the first instance a target names; method_get_self gives back
// its id; is_instanceof compares an instance's object name.
TEST_F(InstanceFns, MethodBindsInstancesByTarget)
{
    Function_AddArea(BUILTIN_AREA_MATH);
    CInstance* a = At(1, 0, 0);
    CInstance* b = At(1, 5, 0);
    const double row = Function_FindBuiltin("array_first");
    struct Case {
        const char* what;
        double target;
        CInstance* self;
        CInstance* bound;
    };
    const Case cases[] = {
        {"instance id", (double)b->m_id, nullptr, b}, {"object index: its first instance", 1, nullptr, a},
        {"parent object", 0, nullptr, a},             {"self", -1, b, b},
        {"all: the first instance", -3, nullptr, a},
    };
    for (const Case& c : cases) {
        RValue m = Call("method", {Num(c.target), Num(row)}, c.self);
        ASSERT_EQ(m.kind & KIND_MASK, (uint32_t)VALUE_STRUCT) << c.what;
        ASSERT_NE(m.pObj, nullptr) << c.what;
        RValue self = Call("method_get_self", {m});
        EXPECT_EQ(self.kind & KIND_MASK, (uint32_t)VALUE_NUMBER) << c.what;
        EXPECT_EQ(self.val, c.bound->m_id) << c.what;
    }
    EXPECT_EQ(ReportOf([&] { Call("method", {Num(2), Num(row)}); }), "Unable to find instance for id 2");
    EXPECT_EQ(ReportOf([&] { Call("method", {Num(-16), Num(row)}); }), "");

    RValue instance;
    instance.pObj = reinterpret_cast<ZBObjectBase*>(a);
    instance.flags = 0;
    instance.kind = VALUE_STRUCT;
    EXPECT_FALSE(Call("is_instanceof", {instance, Num(row)}).val);  // "array_first" is not "child"
}

// An instance changed while it is on no type list (let go of by the room,
// or deactivated) is not put on its new type's lists: they would keep it
// after it is freed, or twice once it is active again.
TEST_F(InstanceFns, ChangeOffTheTypeListsLeavesThemAlone)
{
    CObjectType* other = Object_FindByIndex(2);
    auto listed = [&](CInstance* i) {
        int32_t n = 0;
        for (CInstance* j : other->m_instancesRecursive) n += j == i;
        for (CInstance* j : other->m_instances) n += j == i;
        return n;
    };
    // Destroyed and changed in the same step: it moves, and leaves with the room's release.
    CInstance* a = At(0, 0, 0);
    Call("instance_destroy", {}, a);
    Call("instance_change", {Num(2), Num(0)}, a);
    UpdateActiveLists();
    EXPECT_EQ(listed(a), 2);
    GC_AddRoot(a);  // kept for the call below, as a method bound to it keeps it
    room->RemoveDestroyedInstances(false);
    EXPECT_EQ(listed(a), 0);
    // Changed after the room let go of it.
    CInstance* b = At(0, 0, 0);
    GC_AddRoot(b);
    Call("instance_destroy", {}, b);
    room->RemoveDestroyedInstances(false);
    Call("instance_change", {Num(2), Num(0)}, b);
    UpdateActiveLists();
    EXPECT_EQ(b->m_objectIndex, 2);
    EXPECT_EQ(listed(b), 0);
    // Changed while deactivated: listed once, when active again.
    CInstance* c = At(0, 0, 0);
    Call("instance_deactivate_object", {Num(c->m_id)});
    UpdateActiveLists();
    Call("instance_change", {Num(2), Num(0)}, c);
    UpdateActiveLists();
    EXPECT_EQ(listed(c), 0);
    Call("instance_activate_object", {Num(c->m_id)});
    UpdateActiveLists();
    EXPECT_EQ(listed(c), 2);
    EXPECT_EQ(Call("instance_number", {Num(2)}).val, 1.0);
    // Changed and deactivated in the same step: off both types' lists until active again.
    CInstance* d = At(0, 0, 0);
    Call("instance_change", {Num(2), Num(0)}, d);
    Call("instance_deactivate_object", {Num(d->m_id)});
    UpdateActiveLists();
    EXPECT_EQ(listed(d), 0);
    for (CInstance* j : Object_FindByIndex(0)->m_instancesRecursive) EXPECT_NE(j, d);
    Call("instance_activate_object", {Num(d->m_id)});
    UpdateActiveLists();
    EXPECT_EQ(listed(d), 2);
    GC_RemoveRoot(a);
    GC_RemoveRoot(b);
}

namespace {

// A Destroy event that throws, as a script's throw statement does.
void ThrowingDestroy(CInstance* self, CInstance* other)
{
    LogEvent(self, other);
    RValue thrown;
    RValue_InitReal(&thrown, 7);
    throw ZBTXSException(&thrown);
}

struct ThrowingEvents : GameBuiltinsTest {
    std::vector<std::optional<ObjectDef>> Objects() const override
    {
        return {ObjectDef{"fragile", -1, {{EVENT_DESTROY, 0, ThrowingDestroy}, {EVENT_CLEANUP, 0, LogEvent}}},
                ObjectDef{"plain"}};
    }
};

}  // namespace

// The throw reaches the caller, but the instance is still cleaned up and
// destroyed, once: it must not linger, alive and never destroyable again.
TEST_F(ThrowingEvents, DestroyThatThrowsStillDestroysTheInstance)
{
    CInstance* a = Command_Create(0, 0, 0, 0, nullptr, nullptr);
    const std::string id = std::to_string(a->m_id);
    Log().clear();
    bool caught = false;
    try {
        RValue r = CallBuiltin("instance_destroy", {Num(a->m_id)});
        RValue_Release(&r);
    } catch (const ZBTXSException& e) {
        caught = e.m_value.val == 7;
    }
    EXPECT_TRUE(caught);
    EXPECT_EQ(Log(), (std::vector<std::string>{"fragile:1:0:" + id, "fragile:12:0:" + id}));
    EXPECT_TRUE(a->m_instanceFlags & INSTANCE_DESTROYED);
    EXPECT_EQ(room->m_destroyedCount, 1);
    RValue exists = CallBuiltin("instance_exists", {Num(a->m_id)});
    EXPECT_EQ(exists.val, 0.0);
    Log().clear();
    RValue again = CallBuiltin("instance_destroy", {Num(a->m_id)});
    RValue_Release(&again);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(room->m_destroyedCount, 1);
}

namespace {

// A Destroy event that destroys its instance again without events, and a
// CleanUp event that does the same.
void DestroyAgainQuietly(CInstance* self, CInstance* other)
{
    LogEvent(self, other);
    RValue r = CallBuiltin("instance_destroy", {Num(self->m_id), Num(0)}, self);
    RValue_Release(&r);
}

struct DestroyAgain : GameBuiltinsTest {
    std::vector<std::optional<ObjectDef>> Objects() const override
    {
        return {ObjectDef{"again", -1, {{EVENT_DESTROY, 0, DestroyAgainQuietly}, {EVENT_CLEANUP, 0, LogEvent}}},
                ObjectDef{"quiet", -1, {{EVENT_CLEANUP, 0, DestroyAgainQuietly}}}};
    }
};

}  // namespace

// Whichever way it is asked for again, an instance is cleaned up and
// counted once.
TEST_F(DestroyAgain, CleanUpRunsOnce)
{
    CInstance* a = Command_Create(0, 0, 0, 0, nullptr, nullptr);
    const std::string ida = std::to_string(a->m_id);
    Log().clear();
    RValue r = CallBuiltin("instance_destroy", {Num(a->m_id)});
    RValue_Release(&r);
    EXPECT_EQ(Log(), (std::vector<std::string>{"again:1:0:" + ida, "again:12:0:" + ida}));
    EXPECT_EQ(room->m_destroyedCount, 1);

    CInstance* b = Command_Create(1, 0, 0, 0, nullptr, nullptr);
    const std::string idb = std::to_string(b->m_id);
    Log().clear();
    r = CallBuiltin("instance_destroy", {Num(b->m_id), Num(0)});
    RValue_Release(&r);
    EXPECT_EQ(Log(), (std::vector<std::string>{"quiet:12:0:" + idb}));
    EXPECT_TRUE(b->m_instanceFlags & INSTANCE_DESTROYED);
    EXPECT_EQ(room->m_destroyedCount, 2);
}
