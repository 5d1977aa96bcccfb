// The helper layer game code is written in: references bound by the link,
// the run time's comparison and truth, variables of self, other, the global
// object and a target, built-in calls, with-statements, create-then-with,
// string constants and the stack-trace frame.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Builtins.h"
#include "Helpers_Fixture.h"
#include "core/Variable_BuiltIn.h"
#include "objects/Instance.h"
#include "platform/Random.h"

using helpertest::HelperTest;

namespace {

double Num(const GameValue& v) { return v.IsNumber() ? v.Raw()->val : -12345.0; }

std::string Text(const GameValue& v)
{
    const char* t = v.Kind() == VALUE_STRING ? RValue_GetText(v.Raw()) : nullptr;
    return t ? t : "<not a string>";
}

GameValue HelperNumberText(GameCtx& c, double d) { return Call<"string">(c, d); }

}  // namespace

TEST(GameValues, ComparisonWithinEpsilonAndTruthAboveHalf)
{
    struct Case {
        GameValue a, b;
        bool eq, lt, le, gt, ge;
    };
    const Case cases[] = {
        {1.0, 1.000001, true, false, true, false, true},   // within 1e-5: equal
        {1.0, 1.00002, false, true, true, false, false},   // beyond it
        {-0.2, -0.2000001, true, false, true, false, true},
        {true, 1, true, false, true, false, true},         // bool against number
        {GameValue(), 0, false, false, false, false, false},  // undefined never orders
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.a == k.b, k.eq) << Num(k.a) << " " << Num(k.b);
        EXPECT_EQ(k.a != k.b, !k.eq);
        EXPECT_EQ(k.a < k.b, k.lt);
        EXPECT_EQ(k.a <= k.b, k.le);
        EXPECT_EQ(k.a > k.b, k.gt);
        EXPECT_EQ(k.a >= k.b, k.ge);
    }
    EXPECT_FALSE(GameValue(0.5).Truth());
    EXPECT_TRUE(GameValue(0.500001).Truth());
    EXPECT_FALSE(GameValue(-3.0).Truth());
    EXPECT_TRUE(GameValue(true).Truth());
    EXPECT_FALSE(GameValue().Truth());
    EXPECT_EQ(Num(GameValue(7.0) / 2 - 0.5 * GameValue(3)), 2.0);
}

TEST_F(HelperTest, LinkBindsEveryReferenceTheCodeNames)
{
    GameCtx c{nullptr, nullptr};
    (void)Self<"helper_own_name">(c);
    (void)Self<"x">(c);
    // The references exist before the link: bind again now that these are named.
    Code_LinkFree();
    Bind();
    const int32_t own = GameRefs_VariableNameCount();
    VariableRef** refs = GameRefs_VariableRefs();
    int32_t count = 0;
    bool sawOwn = false, sawX = false;
    for (VariableRef** p = refs; *p; ++p, ++count) {
        const bool builtin = Variable_BuiltIn_Find((*p)->name) >= 0;
        // The game's own names lead, the engine's follow.
        EXPECT_EQ(builtin, count >= own) << (*p)->name;
        if (builtin) EXPECT_EQ((*p)->id, Variable_BuiltIn_Find((*p)->name)) << (*p)->name;
        else EXPECT_GE((*p)->id, 100000) << (*p)->name;
        sawOwn |= strcmp((*p)->name, "helper_own_name") == 0;
        sawX |= strcmp((*p)->name, "x") == 0;
    }
    EXPECT_TRUE(sawOwn);
    EXPECT_TRUE(sawX);
    EXPECT_EQ(GameVar<"helper_own_name">::Id(), Code_Variable_Find("helper_own_name"));

    // A built-in by name gets its row; a name nothing registers reports itself when called.
    EXPECT_EQ(GameFn<"point_direction">::Id(), Function_FindBuiltin("point_direction"));
    const std::string report = ReportOf([&] { Call<"helper_no_such_builtin">(c, 1); });
    EXPECT_NE(report.find("helper_no_such_builtin"), std::string::npos) << report;
}

TEST_F(HelperTest, VariablesOfSelfOtherGlobalAndTargets)
{
    CInstance* a = Create(0, 10, 20);
    CInstance* b = Create(2, 30, 40);
    GameFrame c(a, b, "helper_test");

    // Own names on instances and on the global object; unset reads undefined.
    EXPECT_TRUE(Self<"helper_count">(c).Get().IsUndefined());
    Self<"helper_count">(c) = 2;
    Self<"helper_count">(c) += 3;
    Other<"helper_count">(c) = 7;
    Global<"helper_count">(c) = GameValue(Str<"G">());
    EXPECT_EQ(Num(Self<"helper_count">(c)), 5);
    EXPECT_EQ(Num(Other<"helper_count">(c)), 7);
    EXPECT_EQ(Text(Global<"helper_count">(c)), "G");
    EXPECT_EQ(Num(Of<"helper_count">(c, GameValue(static_cast<double>(b->m_id)))), 7);
    Of<"helper_count">(c, GameValue(static_cast<double>(a->m_id))) = 9;
    EXPECT_EQ(Num(Self<"helper_count">(c)), 9);

    // Engine variables: an instance's x through its accessor, score as a global.
    EXPECT_EQ(Num(Self<"x">(c)), 10);
    Self<"x">(c) -= 4;
    EXPECT_EQ(a->m_x, 6.0f);
    Global<"score">(c) = 1234;
    EXPECT_EQ(Num(Global<"score">(c)), 1234);
    Self<"y">(c) = Other<"y">(c);
    EXPECT_EQ(a->m_y, 40.0f);

    // A target with no instance is reported, as compiled code reports it.
    EXPECT_NE(ReportOf([&] { (void)Of<"helper_count">(c, GameValue(999999.0)).Get(); }), "");
}

TEST_F(HelperTest, CallsPassValuesVariablesConstantsAndNumbers)
{
    CInstance* a = Create(0, 3, 4);
    GameFrame c(a, nullptr, "helper_test");
    Self<"helper_word">(c) = GameValue(Str<"ab">());
    EXPECT_EQ(Num(Call<"point_direction">(c, 0, 0, Self<"x">(c), 0.0)), 0);
    EXPECT_EQ(Num(Call<"string_length">(c, Self<"helper_word">(c))), 2);
    EXPECT_EQ(Text(Call<"string_repeat">(c, Str<"ab">(), 3)), "ababab");
    EXPECT_EQ(Text(GameValue(Str<"N=">()) + HelperNumberText(c, 2.5)), "N=2.50");
    // The running built-in sees the caller's self.
    EXPECT_EQ(Num(Call<"instance_number">(c, 0)), 1);
}

// The math built-ins game code calls in their native form draw and compute as
// the table's rows do: the same seed gives the same numbers either way.
TEST_F(HelperTest, DirectMathFormsMatchTheirBuiltins)
{
    GameFrame c(nullptr, nullptr, "helper_test");
    const GameValue ten(Str<"10">());
    const auto direct = [&] {
        std::vector<double> out;
        out.push_back(Num(Call<"irandom_range">(c, 50, 120)));
        out.push_back(Num(Call<"irandom">(c, GameValue(9.7))));
        out.push_back(Num(Call<"random_range">(c, 2.5, 6)));
        out.push_back(Num(Call<"choose">(c, 1, 2, 3, 4)));
        out.push_back(Num(Call<"point_direction">(c, 3, 4, 10, -2)));
        out.push_back(Num(Call<"lengthdir_x">(c, 7, 33)));
        out.push_back(Num(Call<"lengthdir_y">(c, 7, 33)));
        out.push_back(Num(Call<"cos">(c, 0.5)));
        out.push_back(Num(Call<"degtorad">(c, 30)));
        out.push_back(Num(Call<"sign">(c, -4)));
        out.push_back(Num(Call<"min">(c, 4, -2.5, 3)));
        return out;
    };
    const auto table = [&] {
        std::vector<double> out;
        const auto real = [](RValue r) {
            const double d = r.val;
            RValue_Release(&r);
            return d;
        };
        const auto n = [](double d) {
            RValue v;
            RValue_InitReal(&v, d);
            return v;
        };
        out.push_back(real(CallBuiltin("irandom_range", {n(50), n(120)})));
        out.push_back(real(CallBuiltin("irandom", {n(9.7)})));
        out.push_back(real(CallBuiltin("random_range", {n(2.5), n(6)})));
        out.push_back(real(CallBuiltin("choose", {n(1), n(2), n(3), n(4)})));
        out.push_back(real(CallBuiltin("point_direction", {n(3), n(4), n(10), n(-2)})));
        out.push_back(real(CallBuiltin("lengthdir_x", {n(7), n(33)})));
        out.push_back(real(CallBuiltin("lengthdir_y", {n(7), n(33)})));
        out.push_back(real(CallBuiltin("cos", {n(0.5)})));
        out.push_back(real(CallBuiltin("degtorad", {n(30)})));
        out.push_back(real(CallBuiltin("sign", {n(-4)})));
        out.push_back(real(CallBuiltin("min", {n(4), n(-2.5), n(3)})));
        return out;
    };
    Random_SetSeed(7);
    const std::vector<double> a = direct();
    const uint32_t afterDirect = Random_Next();
    Random_SetSeed(7);
    const std::vector<double> b = table();
    EXPECT_EQ(a, b);
    EXPECT_EQ(Random_Next(), afterDirect);  // as many draws either way

    // max keeps the winner's own kind; a point straight right is negative zero.
    EXPECT_EQ(Text(Call<"max">(c, 1, ten)), "10");
    EXPECT_TRUE(std::signbit(Num(Call<"point_direction">(c, 0, 0, 10, 0))));
    EXPECT_EQ(Num(Call<"lengthdir_y">(c, 5, 90)), -5);
}

TEST_F(HelperTest, WithVisitsTheSelectedInstancesAndRestoresSelfAndOther)
{
    CInstance* a1 = Create(0);
    CInstance* b1 = Create(1);
    CInstance* c1 = Create(2);
    CInstance* a2 = Create(0);
    GameFrame c(c1, nullptr, "helper_test");
    std::vector<CInstance*> selves, others;
    const int32_t n = With(c, 0, [&](GameCtx& w) {
        selves.push_back(w.self);
        others.push_back(w.other);
        Self<"helper_seen">(w) = 1;
        Other<"helper_visits">(w) = static_cast<int32_t>(selves.size());
    });
    // An object selects its descendants too; compiled code visits last-added first.
    EXPECT_EQ(n, 3);
    EXPECT_EQ(selves, (std::vector<CInstance*>{a2, b1, a1}));
    EXPECT_EQ(others, (std::vector<CInstance*>(3, c1)));
    EXPECT_EQ(c.self, c1);
    EXPECT_EQ(c.other, nullptr);
    EXPECT_EQ(Num(Self<"helper_visits">(c)), 3);

    // noone selects nothing; a body answering false ends the walk.
    EXPECT_EQ(With(c, -4, [&](GameCtx&) { ADD_FAILURE(); }), 0);
    int32_t visits = 0;
    With(c, 0, [&](GameCtx&) { return ++visits < 2; });
    EXPECT_EQ(visits, 2);

    // An error in the body unwinds: self, other and the stack trace are back.
    StackTraceNode* head = g_StackTraceHead;
    EXPECT_NE(ReportOf([&] {
                  With(c, 1, [&](GameCtx& w) { Call<"helper_no_such_builtin">(w); });
              }),
              "");
    EXPECT_EQ(c.self, c1);
    EXPECT_EQ(g_StackTraceHead, head);
    EXPECT_EQ(WithList_Count(), 0);
}

TEST_F(HelperTest, CreateThenWithSetsUpTheNewInstance)
{
    CInstance* maker = Create(2, 5, 6);
    GameFrame c(maker, nullptr, "helper_test");
    const GameValue made = CreateWith(c, Call<"instance_create_depth">(c, 50, 60, -10, 1), [&](GameCtx& w) {
        Self<"helper_parent_x">(w) = Other<"x">(w);
        Self<"speed">(w) = 2;
    });
    EXPECT_EQ(Num(Call<"instance_number">(c, 1)), 1);
    EXPECT_EQ(Num(Of<"helper_parent_x">(c, made)), 5);
    EXPECT_EQ(Num(Of<"speed">(c, made)), 2);
    EXPECT_EQ(Num(Of<"y">(c, made)), 60);
}

TEST_F(HelperTest, FramesKeepTheStackTraceAndConstantsAreMadeOnce)
{
    const StackTraceNode* outer = g_StackTraceHead;
    {
        GameFrame c(nullptr, nullptr, "txs_Script_helper_outer");
        EXPECT_STREQ(g_StackTraceHead->name, "txs_Script_helper_outer");
        {
            GameFrame inner(nullptr, nullptr, "txs_Script_helper_inner");
            EXPECT_EQ(g_StackTraceHead->previous, &c.node);
        }
        EXPECT_EQ(g_StackTraceHead, &c.node);
    }
    EXPECT_EQ(g_StackTraceHead, outer);

    // One value per text, shared by every use; a literal record that is never freed.
    const RValue* s = Str<"HELPER TEXT">();
    EXPECT_EQ(s, Str<"HELPER TEXT">());
    ASSERT_EQ(KindOf(s), static_cast<uint32_t>(VALUE_STRING));
    EXPECT_NE(s->pRefString->length & REFSTRING_LITERAL, 0);
    EXPECT_STREQ(RValue_GetText(s), "HELPER TEXT");
}
