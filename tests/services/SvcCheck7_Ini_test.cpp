// INI built-ins whose arguments' texts run game code that closes the INI.
#include <gtest/gtest.h>

#include "ServicesTestUtil.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"

using namespace services_test;

namespace {

struct SvcCheck7Ini : ServicesTest {
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("ini_open") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
    }
    void TearDown() override
    {
        Call("ini_close");
        ServicesTest::TearDown();
    }
};

// A toString that closes the current INI and names key "k".
void SvcCheck7ClosingToString(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Call("ini_close");
    RValue_SetString(&result, "k");
}

V SvcCheck7ClosingName()
{
    V s;
    ZBObjectBase* o = RValue_SetNewStruct(&s.v);
    o->AddObject("toString", JS_NewBuiltinFunction(SvcCheck7ClosingToString, 0, false), PROP_DEFAULT);
    return s;
}

}  // namespace

// The INI is looked at again once the arguments are texts: one closed
// meanwhile is reported as no INI, not used after it was freed.
TEST_F(SvcCheck7Ini, AnArgumentWhoseTextClosesTheIniIsReportedAsNoIni)
{
    const V name = SvcCheck7ClosingName();
    const struct {
        const char* builtin;
        std::vector<V> args;
        const char* report;
    } cases[] = {
        {"ini_read_string", {V("s"), name, V("d")}, "Trying to read from undefined INI file"},
        {"ini_read_real", {V("s"), name, V(3)}, "Trying to read from undefined INI file"},
        {"ini_key_exists", {V("s"), name}, "Trying to read from undefined INI file"},
        {"ini_section_exists", {name}, "Trying to read from undefined INI file"},
        {"ini_write_string", {V("s"), name, V("x")}, "Trying to write to undefined INI file"},
        {"ini_write_string", {V("s"), V("k"), name}, "Trying to write to undefined INI file"},
        {"ini_write_real", {V("s"), name, V(1)}, "Trying to write to undefined INI file"},
        {"ini_key_delete", {V("s"), name}, "Trying to change undefined INI file"},
        {"ini_section_delete", {name}, "Trying to change undefined INI file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.builtin);
        Call("ini_open_from_string", {V("[s]\r\nk=v\r\n")});
        EXPECT_EQ(ReportOf([&] { Call(c.builtin, c.args); }), c.report);
        EXPECT_EQ(Call("ini_close").Text(), "");
    }
}

// The text is made before the INI is replaced: an INI closed by its
// toString is not the one the text is then parsed into.
TEST_F(SvcCheck7Ini, OpenFromStringWhoseTextClosesTheIniOpensIt)
{
    Call("ini_open_from_string", {V("[old]\r\nk=1\r\n")});
    Call("ini_open_from_string", {SvcCheck7ClosingName()});
    // The text "k" holds no section: an empty INI is open.
    EXPECT_FALSE(Call("ini_section_exists", {V("old")}).Num());
    Call("ini_write_string", {V("s"), V("k"), V("v")});
    EXPECT_EQ(Call("ini_close").Text(), "[s]\r\nk=\"v\"\r\n");
}
