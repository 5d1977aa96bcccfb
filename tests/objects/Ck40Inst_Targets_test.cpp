// The instance built-ins given a target, object or layer that is a number no
// int32 holds (NaN, an infinity, one past the range, and the NaN of a struct
// or text that is no number): it names nothing, as it does in a
// with-statement, instead of object 0 (NaN, -infinity, 2^32) or self
// (+infinity, 1e300).
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Builtins.h"
#include "Event_TestGame.h"
#include "TestValues.h"
#include "core/Variable_BuiltIn.h"

namespace Ck40Inst {

using namespace objtest;
using testval::I64;
using testval::Num;
using testval::Str;

void Ck40InstLogged(CInstance* self, CInstance* other) { LogEvent(self, other); }

// The built-in's result: an instance reference's id, a number as it is, NaN else.
double Ck40InstResult(RValue r)
{
    const uint32_t kind = r.kind & KIND_MASK;
    double v = std::nan("");
    if (kind == VALUE_REF && static_cast<uint32_t>(r.v64 >> 32) == REFTYPE_INSTANCE) v = static_cast<int32_t>(r.bits);
    else if (kind == VALUE_NUMBER) v = r.val;
    RValue_Release(&r);
    return v;
}

struct Ck40InstTargets : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        // Object 0 is what NaN used to name; "caller" is self's object.
        ASSERT_TRUE(LoadGame({ObjectDef{"first", -1, {{EVENT_DESTROY, 0, Ck40InstLogged}}}, ObjectDef{"caller"}}));
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        Variable_BuiltIn_Init();  // (an instance given as a struct reads its id through them)
    }
    void TearDown() override
    {
        Variable_BuiltIn_Free();
        Function_Free();
        GameTest::TearDown();
    }
    double Call(const char* name, const std::vector<double>& args, CInstance* self)
    {
        return Ck40InstResult(CallBuiltinOnNumbers(name, args, self));
    }
    // The call with argument `at` replaced by a copy of `value`.
    double CallWith(const char* name, std::vector<double> args, size_t at, const RValue& value, CInstance* self)
    {
        std::vector<RValue> values(args.size());
        for (size_t k = 0; k < args.size(); ++k) {
            if (k == at) RValue_CopyConstruct(&values[k], &value);
            else RValue_InitReal(&values[k], args[k]);
        }
        return Ck40InstResult(CallBuiltin(name, std::move(values), self, self));
    }
};

// Each value that names no instance or object: numbers no int32 holds, a
// struct without valueOf and a digit-led text that is no number (both NaN),
// int64 values past the int32 range.
std::vector<RValue> Ck40InstNamingNothing(RValue& holder)
{
    std::vector<RValue> values;
    for (double d : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), 1e300, 4294967296.0, -4294967296.0})
        values.push_back(Num(d));
    RValue_InitUndefined(&holder);
    RValue_SetNewStruct(&holder);
    values.emplace_back();
    RValue_CopyConstruct(&values.back(), &holder);
    values.push_back(Str("12abc"));
    values.push_back(I64(int64_t{1} << 32));
    values.push_back(I64(-(int64_t{1} << 32) - 2));
    return values;
}

TEST_F(Ck40InstTargets, ATargetNamingNothingFindsNoInstance)
{
    CInstance* a = Create(0, 10, 10);
    CInstance* b = Create(0, 20, 20);
    CInstance* self = Create(1, 30, 30);
    const double noone = TARGET_NOONE;
    RValue holder;
    std::vector<RValue> values = Ck40InstNamingNothing(holder);
    for (size_t k = 0; k < values.size(); ++k) {
        SCOPED_TRACE(k);
        const RValue& t = values[k];
        EXPECT_EQ(CallWith("instance_exists", {0}, 0, t, self), 0.0);
        EXPECT_EQ(CallWith("instance_number", {0}, 0, t, self), 0.0);
        EXPECT_EQ(CallWith("instance_find", {0, 0}, 0, t, self), noone);
        EXPECT_EQ(CallWith("instance_nearest", {0, 0, 0}, 2, t, self), noone);
        EXPECT_EQ(CallWith("instance_furthest", {0, 0, 0}, 2, t, self), noone);
        CallWith("instance_deactivate_object", {0}, 0, t, self);
        for (CInstance* i : {a, b, self}) EXPECT_FALSE(i->m_instanceFlags & INSTANCE_DEACTIVATED);
        CallWith("instance_destroy", {0}, 0, t, self);
        CallWith("instance_destroy", {0, 0}, 0, t, self);
        for (CInstance* i : {a, b, self}) EXPECT_FALSE(i->m_instanceFlags & INSTANCE_DESTROYED);
    }
    EXPECT_TRUE(Log().empty());
    // Deactivated, they are not brought back by such a target either.
    Call("instance_deactivate_object", {0}, self);
    for (const RValue& t : values) CallWith("instance_activate_object", {0}, 0, t, self);
    EXPECT_TRUE(a->m_instanceFlags & INSTANCE_DEACTIVATED);
    EXPECT_TRUE(b->m_instanceFlags & INSTANCE_DEACTIVATED);
    // Values an int32 holds name what they did.
    Call("instance_activate_object", {0}, self);
    EXPECT_EQ(Call("instance_number", {0}, self), 2.0);
    EXPECT_EQ(Call("instance_number", {2147483647.5}, self), 0.0);  // 2147483647: no instance has it
    EXPECT_EQ(Call("instance_exists", {TARGET_SELF}, self), 1.0);
    EXPECT_EQ(Call("instance_find", {0.9, 1}, self), double(b->m_id));
    EXPECT_EQ(Call("instance_exists", {double(self->m_id)}, self), 1.0);
    RValue text = Str("0x0");
    EXPECT_EQ(CallWith("instance_number", {0}, 0, text, self), 2.0);
    RValue_Release(&text);
    EXPECT_EQ(CallWith("instance_number", {0}, 0, I64(0), self), 2.0);
    EXPECT_EQ(CallWith("instance_exists", {0}, 0, I64(self->m_id), self), 1.0);
    RValue asStruct;
    asStruct.kind = VALUE_STRUCT;
    asStruct.flags = 0;
    asStruct.pObj = b;  // an instance as a struct value reads as its id
    EXPECT_EQ(CallWith("instance_find", {0, 0}, 0, asStruct, self), double(b->m_id));
    for (RValue& v : values) RValue_Release(&v);
    RValue_Release(&holder);
}

TEST_F(Ck40InstTargets, AnObjectNamingNothingIsNoObject)
{
    CInstance* self = Create(1);
    RValue holder;
    std::vector<RValue> values = Ck40InstNamingNothing(holder);
    for (size_t k = 0; k < values.size(); ++k) {
        SCOPED_TRACE(k);
        const RValue& obj = values[k];
        const int32_t before = room->m_active.count;
        std::string error = ReportedScriptError([&] { CallWith("instance_create_depth", {0, 0, 0, 0}, 3, obj, self); });
        EXPECT_EQ(error.rfind("Creating instance for non-existing object: ", 0), 0u) << error;
        EXPECT_EQ(room->m_active.count, before);
        error = ReportedScriptError([&] { CallWith("instance_change", {0, 0}, 0, obj, self); });
        EXPECT_EQ(error.rfind("Asking to change into non-existing object: ", 0), 0u) << error;
        EXPECT_EQ(self->m_objectIndex, 1);
        EXPECT_FALSE(self->m_instanceFlags & INSTANCE_OBJECT_CHANGED);
    }
    for (RValue& v : values) RValue_Release(&v);
    RValue_Release(&holder);
}

}  // namespace Ck40Inst
