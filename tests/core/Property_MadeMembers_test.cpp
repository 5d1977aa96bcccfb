// A property object (a weak reference's "ref", an engine class's accessor)
// reaches game code through a computed read, and its three member slots
// (target, getter, setter) are ordinary members game code can write, a ptr
// value among them. Reads and writes through the property call and follow
// only the pointers the engine made it with: a slot written over is missing.
#include <string>

#include "ValueTest.h"
#include "core/Array.h"
#include "core/Struct.h"
#include "core/ValueText.h"
#include "core/Variable.h"

namespace {

int32_t s_gameAddressCalls = 0;

// Stands for an address game code named: it must never run.
RValue* Check22PropGameAddress(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    ++s_gameAddressCalls;
    RValue_Release(result);
    RValue_InitReal(result, 666);
    return result;
}

struct Check22Prop_MadeMembers : ValueTest {
    ZBObjectBase* target = nullptr;
    ZBObjectBase* other = nullptr;
    CWeakRef* weak = nullptr;
    CWeakRef* otherWeak = nullptr;
    int32_t ref = -1;
    RValue held[2];
    void SetUp() override
    {
        ValueTest::SetUp();
        s_gameAddressCalls = 0;
        ref = Code_Variable_Lookup("ref");
        RValue_InitUndefined(&held[0]);
        RValue_InitUndefined(&held[1]);
        target = RValue_SetNewStruct(&held[0]);
        other = RValue_SetNewStruct(&held[1]);
        target->AddReal("check22_prop_tag", 1, PROP_DEFAULT);
        other->AddReal("check22_prop_tag", 2, PROP_DEFAULT);
        weak = new CWeakRef();
        weak->SetTarget(target);
        otherWeak = new CWeakRef();
        otherWeak->SetTarget(other);
    }
    // The property object w["ref"] gives game code.
    ZBObjectBase* RefProperty(ZBObjectBase* w)
    {
        RValue p;
        RValue_InitUnset(&p);
        JS_Get(w, &p, "ref");
        EXPECT_EQ(KindOf(&p), static_cast<uint32_t>(VALUE_STRUCT));
        ZBObjectBase* prop = KindOf(&p) == VALUE_STRUCT ? p.pObj : nullptr;
        EXPECT_TRUE(prop && prop->m_kind == OBJECT_KIND_PROPERTY);
        return prop;
    }
    // What game code writes into member id of the property object: a ptr value.
    static void WritePtr(ZBObjectBase* prop, int32_t id, void* address)
    {
        RValue v;
        RValue_InitPtr(&v, address);
        Variable_SetValue(prop, id, NO_ARRAY_INDEX, &v);
    }
    // w.ref as a script reads it: the tag of the struct it gives, or the report.
    std::string ReadRef(ZBObjectBase* w)
    {
        std::string got;
        const std::string e = ReportOf([&] {
            RValue r;
            RValue_InitUnset(&r);
            Variable_GetValue(w, ref, NO_ARRAY_INDEX, &r, false, false);
            if (KindOf(&r) == VALUE_STRUCT && r.pObj) {
                const RValue* tag = r.pObj->FindValue("check22_prop_tag");
                got = tag ? "tag " + RValue_Text(tag, 4) : "struct";
            } else {
                got = KindOf(&r) == VALUE_UNDEFINED ? "undefined" : RValue_Text(&r, 16);
            }
            RValue_Release(&r);
        });
        return e.empty() ? got : "!" + e;
    }
};

TEST_F(Check22Prop_MadeMembers, GameWrittenGetterIsNotCalled)
{
    ASSERT_EQ(ReadRef(weak), "tag 1");
    ZBObjectBase* prop = RefProperty(weak);
    ASSERT_NE(prop, nullptr);
    WritePtr(prop, PROPERTY_MEMBER_GETTER, reinterpret_cast<void*>(&Check22PropGameAddress));
    EXPECT_EQ(ReadRef(weak), "!Unable to get property");
    EXPECT_EQ(s_gameAddressCalls, 0);
}

TEST_F(Check22Prop_MadeMembers, GameWrittenSetterIsNotCalled)
{
    ZBObjectBase* prop = RefProperty(weak);
    ASSERT_NE(prop, nullptr);
    WritePtr(prop, PROPERTY_MEMBER_SETTER, reinterpret_cast<void*>(&Check22PropGameAddress));
    RValue five;
    RValue_InitReal(&five, 5);
    EXPECT_EQ(ReportOf([&] { Variable_SetValue(weak, ref, NO_ARRAY_INDEX, &five); }), "Unable to set property");
    EXPECT_EQ(s_gameAddressCalls, 0);
    EXPECT_EQ(ReadRef(weak), "tag 1");
}

// A target written over is no target: the getter runs with the reading
// struct, as for an accessor made without one, never with the address given.
TEST_F(Check22Prop_MadeMembers, GameWrittenTargetIsNotFollowed)
{
    ZBObjectBase* prop = RefProperty(weak);
    ASSERT_NE(prop, nullptr);
    WritePtr(prop, PROPERTY_MEMBER_TARGET, otherWeak);
    EXPECT_EQ(ReadRef(weak), "tag 1");
    EXPECT_EQ(ReadRef(otherWeak), "tag 2");
}

// What games rely on stays: the getter's result, its index report, the
// missing-setter report, and a slot written with a number or removed
// reading as a missing getter. Writing a slot's own pointer back keeps it.
TEST_F(Check22Prop_MadeMembers, EngineAccessorsKeepTheirBehaviour)
{
    EXPECT_EQ(ReadRef(weak), "tag 1");
    EXPECT_EQ(ReportOf([&] {
                  RValue r;
                  RValue_InitUnset(&r);
                  Variable_GetValue(weak, ref, 0, &r, false, false);
                  RValue_Release(&r);
              }),
              "trying to index a property which is not an array");
    RValue five;
    RValue_InitReal(&five, 5);
    EXPECT_EQ(ReportOf([&] { Variable_SetValue(weak, ref, NO_ARRAY_INDEX, &five); }), "Unable to set property");

    ZBObjectBase* prop = RefProperty(weak);
    ASSERT_NE(prop, nullptr);
    void* getter = Property_Member(prop, PROPERTY_MEMBER_GETTER);
    ASSERT_NE(getter, nullptr);
    WritePtr(prop, PROPERTY_MEMBER_GETTER, getter);
    EXPECT_EQ(ReadRef(weak), "tag 1");

    Variable_SetValue(prop, PROPERTY_MEMBER_GETTER, NO_ARRAY_INDEX, &five);
    EXPECT_EQ(ReadRef(weak), "!Unable to get property");
    WritePtr(prop, PROPERTY_MEMBER_GETTER, getter);
    EXPECT_EQ(ReadRef(otherWeak), "tag 2");

    // Another weak reference's property object keeps its own members.
    ZBObjectBase* otherProp = RefProperty(otherWeak);
    ASSERT_NE(otherProp, nullptr);
    EXPECT_NE(otherProp, prop);
    EXPECT_EQ(Property_Member(otherProp, PROPERTY_MEMBER_TARGET), otherWeak);
    EXPECT_EQ(Property_Member(prop, PROPERTY_MEMBER_TARGET), weak);
    EXPECT_EQ(Property_Member(target, PROPERTY_MEMBER_GETTER), nullptr);  // no property object
}

}  // namespace

namespace {

// A weak reference's property object kept by game code after the weak
// reference itself was freed: its target is gone, and a read or write
// through it reports instead of following the freed object.
TEST_F(Check22Prop_MadeMembers, APropertyOutlivingItsWeakReferenceReports)
{
    ZBObjectBase* prop = RefProperty(weak);
    ASSERT_NE(prop, nullptr);
    const int32_t kept = Code_Variable_Lookup("check22_prop_kept");
    RValue p;
    p.pObj = prop;
    p.flags = 0;
    p.kind = VALUE_STRUCT;
    Variable_SetValue(other, kept, NO_ARRAY_INDEX, &p);
    EXPECT_EQ(ReadRef(weak), "tag 1");
    weak->Free(false);  // as the collector frees it
    weak = nullptr;
    EXPECT_EQ(Property_Member(prop, PROPERTY_MEMBER_TARGET), nullptr);
    const std::string e = ReportOf([&] {
        RValue r;
        RValue_InitUnset(&r);
        Variable_GetValue(other, kept, NO_ARRAY_INDEX, &r, false, false);
        RValue_Release(&r);
    });
    EXPECT_EQ(e, "Unable to get property");
    RValue five;
    RValue_InitReal(&five, 5);
    EXPECT_EQ(ReportOf([&] { Variable_SetValue(other, kept, NO_ARRAY_INDEX, &five); }), "Unable to set property");
    EXPECT_EQ(ReadRef(otherWeak), "tag 2");
}

}  // namespace
