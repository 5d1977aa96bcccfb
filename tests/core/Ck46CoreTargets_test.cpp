// Internal built-ins given a number that no int32 holds: 2^32 + a script id
// names no constructor, 2^32 - 1 names no self. Read by their low word they
// constructed that script and found self.
#include <cmath>
#include <string>
#include <vector>

#include "Code_TestGame.h"
#include "TestValues.h"
#include "core/Struct.h"

namespace Ck46CoreTargets {

using namespace testgame;

struct Ck46CoreTargets : CompiledGameTest {
    void SetUp() override
    {
        CompiledGameTest::SetUp();
        LoadTestGame();
    }
    // Calls a built-in by name with self; the arguments are released afterwards.
    static RValue CallWith(const char* name, std::vector<RValue> args, CInstance* self)
    {
        std::vector<RValue*> pointers;
        for (RValue& a : args) pointers.push_back(&a);
        RValue result;
        RValue_InitUndefined(&result);
        const int32_t row = Function_FindBuiltin(name);
        EXPECT_GE(row, 0) << name;
        struct Release {
            std::vector<RValue>& args;
            ~Release()
            {
                for (RValue& a : args) RValue_Release(&a);
            }
        } release{args};
        if (row >= 0) Builtin_Call(self, self, result, static_cast<int32_t>(args.size()), row, pointers.data());
        return result;
    }
};

constexpr double kCk46TwoTo32 = 4294967296.0;

TEST_F(Ck46CoreTargets, NewOfANumberPastTheInt32RangeConstructsNoScript)
{
    const double script = FUNCTION_ID_SCRIPT_BASE + SLOT_SELF;
    // The script's own id constructs it.
    RValue made;
    RValue_InitUndefined(&made);
    EXPECT_EQ(ReportOf([&] { made = Call("@@NewTXSObject@@", {testval::Num(script)}); }), "");
    ASSERT_EQ(KindOf(&made), static_cast<uint32_t>(VALUE_STRUCT));
    EXPECT_EQ(std::string(made.pObj->m_className ? made.pObj->m_className : ""), "txs_Script_scp_self");
    RValue_Release(&made);

    for (const double number : {kCk46TwoTo32 + script, script - kCk46TwoTo32}) {
        SCOPED_TRACE(number);
        g_trace.lastSelf = nullptr;
        EXPECT_EQ(ReportOf([&] {
                      RValue r = Call("@@NewTXSObject@@", {testval::Num(number)});
                      RValue_Release(&r);
                  }),
                  "Trying to construct something that isn't a function");
        EXPECT_EQ(g_trace.lastSelf, nullptr);  // the script did not run
    }
}

TEST_F(Ck46CoreTargets, GetInstanceOfANumberPastTheInt32RangeFindsNothing)
{
    RValue s;
    JS_NewObject(&s);
    auto* self = reinterpret_cast<CInstance*>(s.pObj);
    RValue found = CallWith("@@GetInstance@@", {testval::Num(-1)}, self);  // self
    EXPECT_EQ(found.pObj, s.pObj);
    // 2^32 - 1 and -2^32 - 1 are -1 by their low word; NaN is 0 by it.
    for (const double number : {kCk46TwoTo32 - 1, -kCk46TwoTo32 - 1, kCk46TwoTo32 - 2, std::nan("")}) {
        SCOPED_TRACE(number);
        RValue none = CallWith("@@GetInstance@@", {testval::Num(number)}, self);
        EXPECT_EQ(KindOf(&none), static_cast<uint32_t>(VALUE_STRUCT));
        EXPECT_EQ(none.pObj, nullptr);
    }
    RValue_Release(&s);
}

}  // namespace Ck46CoreTargets
