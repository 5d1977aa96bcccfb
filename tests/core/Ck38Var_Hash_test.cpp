// struct_get_from_hash and struct_set_from_hash given a hash past the int32
// range: it names no variable, so nothing is read and the write is refused
// as for any hash no name was given. Wrapped round, hash + 2^32 read and
// wrote the member of that hash.
#include <cstdint>
#include <string>

#include "Builtins.h"
#include "ValueTest.h"

namespace Ck38Var {

struct Ck38VarHash : ValueTest {
    void SetUp() override
    {
        ValueTest::SetUp();
        EnterBuiltinArea(BUILTIN_AREA_MISC);
    }
    void TearDown() override { Function_Free(); }
};

RValue Ck38VarCopy(const RValue& v)
{
    RValue c;
    RValue_CopyConstruct(&c, &v);
    return c;
}

RValue Ck38VarReal(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

RValue Ck38VarWhole(int64_t i)
{
    RValue v;
    RValue_InitInt64(&v, i);
    return v;
}

RValue Ck38VarText(const char* t)
{
    RValue v;
    RValue_InitString(&v, t);
    return v;
}

TEST_F(Ck38VarHash, AHashPastTheRangeNamesNoMember)
{
    RValue s;
    RValue_InitUndefined(&s);
    RValue_SetNewStruct(&s);
    RValue r = CallBuiltin("struct_set", {Ck38VarCopy(s), Ck38VarText("ck38_speed"), Ck38VarReal(4)});
    RValue_Release(&r);
    const double hash = CallBuiltinResult("variable_get_hash", {Ck38VarText("ck38_speed")});
    ASSERT_GE(hash, 0);
    const int64_t whole = static_cast<int64_t>(hash);
    const int64_t past[] = {whole + (1LL << 32), whole - (1LL << 32), whole + (1LL << 40)};
    for (int64_t h : past) {
        for (bool asInt64 : {false, true}) {
            SCOPED_TRACE(testing::Message() << h << (asInt64 ? " int64" : " real"));
            auto hashValue = [&] { return asInt64 ? Ck38VarWhole(h) : Ck38VarReal(static_cast<double>(h)); };
            RValue read = CallBuiltin("struct_get_from_hash", {Ck38VarCopy(s), hashValue()});
            EXPECT_EQ(KindOf(&read), VALUE_UNDEFINED);
            RValue_Release(&read);
            const std::string report = ReportOf([&] {
                RValue w = CallBuiltin("struct_set_from_hash", {Ck38VarCopy(s), hashValue(), Ck38VarReal(9)});
                RValue_Release(&w);
            });
            EXPECT_NE(report.find("is not a variable hash"), std::string::npos) << report;
            EXPECT_EQ(CallBuiltinResult("struct_get", {Ck38VarCopy(s), Ck38VarText("ck38_speed")}), 4);
        }
    }
    // The hash itself still reaches the member.
    r = CallBuiltin("struct_set_from_hash", {Ck38VarCopy(s), Ck38VarReal(hash), Ck38VarReal(6)});
    RValue_Release(&r);
    EXPECT_EQ(CallBuiltinResult("struct_get_from_hash", {Ck38VarCopy(s), Ck38VarReal(hash)}), 6);
    RValue_Release(&s);
}

}  // namespace Ck38Var
