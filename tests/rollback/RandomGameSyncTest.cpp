// A sync test over the runner's frames of a game whose frames do, at random
// draws of the rollback random state, what game code does to managed
// instances: make and destroy them, deactivate and activate them, share
// structs and arrays between them, keep references, methods, NaN and int64
// values, change and restart rooms, restart the game, with player objects
// reading their input. Every frame must run the same way twice.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "RunnerSyncGame.h"
#include "TestValues.h"
#include "core/Array.h"
#include "library/Function_Math.h"
#include "rooms/Layer.h"

using testval::Num;

namespace {

enum : int32_t { kRandomController, kRandomRock, kRandomShip };

double RandomNumber(ZBObjectBase* o, const char* name)
{
    RValue* v = o->FindValue(name);
    return v && KindOf(v) == VALUE_NUMBER ? v->val : 0;
}

RValue InstanceValue(CInstance* i)
{
    RValue v;
    RValue_InitUndefined(&v);
    v.kind = VALUE_STRUCT;
    v.pObj = i;
    return v;
}

// The k-th instance of the object as instance_find gives it.
CInstance* FoundInstance(int32_t object, int32_t k)
{
    RValue r = CallBuiltin("instance_find", {Num(object), Num(k)});
    CInstance* i = KindOf(&r) == VALUE_REF ? Instance_FindById(static_cast<int32_t>(r.v64 & 0xFFFFFFFF)) : nullptr;
    RValue_Release(&r);
    return i;
}

// One of the object's active instances, drawn at random.
CInstance* Drawn(int32_t object)
{
    RValue n = CallBuiltin("instance_number", {Num(object)});
    const int32_t count = static_cast<int32_t>(n.val);
    return count > 0 ? FoundInstance(object, static_cast<int32_t>(Random_Int(count - 1))) : nullptr;
}

// Draws taken before the first frame's actions: another game for each.
int32_t s_randomSkip = 0;
int32_t s_randomRoomChanges = 0;

// A member of the controller as a fresh copy (released by the caller).
RValue Copied(CInstance* self, const char* name)
{
    RValue v;
    RValue_InitUndefined(&v);
    if (RValue* m = self->FindValue(name)) RValue_CopyConstruct(&v, m);
    return v;
}

void CallDropped(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
{
    RValue r = CallBuiltin(name, std::move(args), self);
    RValue_Release(&r);
}

// An object change is not among the actions: the load puts an instance it
// changes back among its object's instances by their order in the room,
// which an earlier change need not have kept.
void RandomControllerStep(CInstance* self, CInstance*)
{
    RValue* held = self->FindValue("s");
    if (held == nullptr || KindOf(held) != VALUE_STRUCT) {
        RValue s;
        RValue_InitUndefined(&s);
        RValue_SetNewStruct(&s)->AddReal("n", 0, PROP_DEFAULT);
        self->AddRValue("s", &s, PROP_DEFAULT);
        RValue_Release(&s);
        RValue a;
        RValue_InitArray(&a);
        self->AddRValue("list", &a, PROP_DEFAULT);
        RValue_Release(&a);
    }
    for (; s_randomSkip > 0; --s_randomSkip) Random_Int(7);
    for (int32_t step = 0; step < 3; ++step) {
        switch (Random_Int(19)) {
        case 0:
            CallDropped("instance_create_depth",
                        {Num(Random_Int(300)), Num(Random_Int(200)), Num(0), Num(kRandomRock)});
            break;
        case 1:
            if (CInstance* i = Drawn(kRandomRock)) CallDropped("instance_destroy", {}, i);
            break;
        case 2:
            if (CInstance* i = Drawn(kRandomRock)) i->AddRValue("shared", self->FindValue("s"), PROP_DEFAULT);
            break;
        case 3: CallDropped("array_push", {Copied(self, "list"), Num(Random_Int(100))}); break;
        case 4:
            if (CInstance* i = Drawn(kRandomRock)) {
                RValue ref = CallBuiltin("instance_find", {Num(kRandomRock), Num(0)});
                i->AddRValue("friend", &ref, PROP_DEFAULT);
                RValue_Release(&ref);
            }
            break;
        case 5:
            if (CInstance* i = Drawn(kRandomRock)) CallDropped("instance_deactivate_object", {Num(i->m_id)});
            break;
        case 6: CallDropped("instance_activate_all", {}); break;
        case 7:
            if (CInstance* i = Drawn(kRandomRock)) i->m_alarms[Random_Int(11)] = static_cast<int32_t>(Random_Int(50));
            break;
        case 8: {
            RValue m = CallBuiltin("method", {Copied(self, "s"), Num(Function_FindBuiltin("is_struct"))});
            self->AddRValue("m", &m, PROP_DEFAULT);
            RValue_Release(&m);
            break;
        }
        case 9: CallDropped("variable_struct_remove", {Copied(self, "s"), testval::Str("n")}); break;
        case 10:
            if (CInstance* i = Drawn(kRandomRock)) {
                RValue text = testval::Str(("t" + std::to_string(Random_Int(9))).c_str());
                i->AddRValue("name", &text, PROP_DEFAULT);
                RValue_Release(&text);
            }
            break;
        case 11:
            if (CInstance* i = Drawn(kRandomShip)) CallDropped("instance_destroy", {}, i);
            break;
        case 12:
            if (s_randomRoomChanges > 0 && Random_Int(30) == 0) {
                --s_randomRoomChanges;
                CallDropped("room_goto_next", {});
            }
            break;
        case 13:
            if (Random_Int(20) == 0) CallDropped("room_restart", {});
            break;
        case 14:
            if (Random_Int(40) == 0) CallDropped("game_restart", {});
            break;
        case 15:
            if (Random_Int(4) == 0) CallDropped("array_push", {Copied(self, "list"), Copied(self, "list")});
            break;
        case 16: {
            RValue s = Copied(self, "s");
            if (KindOf(&s) == VALUE_STRUCT) s.pObj->AddRValue("self", &s, PROP_DEFAULT);
            RValue_Release(&s);
            break;
        }
        case 17:
            if (CInstance* i = Drawn(kRandomRock)) {
                RValue inst = InstanceValue(i);
                RValue m = CallBuiltin("method", {inst, Num(Function_FindBuiltin("is_struct"))});
                self->AddRValue("im", &m, PROP_DEFAULT);
                RValue_Release(&m);
                RValue s = Copied(self, "s");
                if (KindOf(&s) == VALUE_STRUCT) s.pObj->AddRValue("who", &inst, PROP_DEFAULT);
                RValue_Release(&s);
            }
            break;
        case 18: {
            RValue v;
            RValue_InitReal(&v, Random_Int(3) == 0 ? std::nan("") : static_cast<double>(Random_Int(9)));
            self->AddRValue("nan", &v, PROP_DEFAULT);
            RValue_InitInt64(&v, static_cast<int64_t>(Random_Int(1000)) << 40);
            self->AddRValue("big", &v, PROP_DEFAULT);
            break;
        }
        }
    }
    RValue s = Copied(self, "s");
    if (KindOf(&s) == VALUE_STRUCT) s.pObj->AddReal("n", RandomNumber(s.pObj, "n") + 1, PROP_DEFAULT);
    RValue_Release(&s);
}

void RandomRockStep(CInstance* self, CInstance*)
{
    self->m_y += static_cast<float>(Random_Int(3));
    self->AddReal("t", RandomNumber(self, "t") + 1, PROP_DEFAULT);
    RValue* f = self->FindValue("friend");
    if (f && KindOf(f) == VALUE_REF)
        if (CInstance* o = Instance_FindById(static_cast<int32_t>(f->v64 & 0xFFFFFFFF))) self->m_x = o->m_x + 1;
}

void RandomShipStep(CInstance* self, CInstance*)
{
    self->m_x += 1;
    RValue* player = self->FindValue("player_id");
    if (player == nullptr || KindOf(player) != VALUE_NUMBER) return;
    RValue in = CallBuiltin("rollback_get_input", {Num(player->val)});
    RValue* left = in.pObj ? in.pObj->FindValue("left") : nullptr;
    if (left && KindOf(left) == VALUE_NUMBER) self->m_x -= static_cast<float>(left->val) * 2;
    RValue_Release(&in);
    CallDropped("rollback_get_info", {}, self);
}

// Each room gets the layer the player objects are made on.
void RandomRoomStart(CInstance*, CInstance*)
{
    if (g_RunRoom && Room_FindLayerByName(g_RunRoom, "Instances") == nullptr)
        Layer_CreateInRoom(g_RunRoom, 0, "Instances");
}

using Check24RbRandomGame = rollback_test::RunnerSyncTest;

TEST_F(Check24RbRandomGame, EveryFrameRunsTheSameTwice)
{
    objtest::ObjectDef controller("obj_random_controller", -1,
                                  {{EVENT_STEP, 0, RandomControllerStep}, {EVENT_OTHER, 4, RandomRoomStart}});
    controller.persistent = true;
    objtest::ObjectDef rock("obj_random_rock", -1, {{EVENT_STEP, 0, RandomRockStep}, {EVENT_OTHER, 4, RandomRoomStart}});
    objtest::ObjectDef ship("obj_random_ship", -1, {{EVENT_STEP, 0, RandomShipStep}});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({controller, rock, ship}));
    ASSERT_NO_FATAL_FAILURE(StartManaged(kRandomController, kRandomShip));
    s_randomSkip = 3;
    s_randomRoomChanges = 2;
    CallDropped("rollback_define_player", {Num(kRandomShip)});
    CallDropped("rollback_create_game", {Num(3)});
    ASSERT_NO_FATAL_FAILURE(ExpectFramesRunTheSame(200, 4000));
    EXPECT_GE(g_Rollback.currentFrame, 190);
}

}  // namespace
