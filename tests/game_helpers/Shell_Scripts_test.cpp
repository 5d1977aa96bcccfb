// The shell's shared scripts: the easing curves, the playfield test on its
// borders, the bounce between two instances, and the global code that binds
// each script to the global of its name.
#include <cmath>
#include <string>

#include "Helpers_Fixture.h"
#include "core/Code_Call.h"
#include "objects/Instance.h"
#include "shell/Shell_Scripts.h"

using helpertest::HelperTest;

// The global code of the script files (the shell hands them to the link by name).
RValue* txs_GlobalScript_scp_ease(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args);
RValue* txs_GlobalScript_scp_bomb_launch(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                         RValue** args);

namespace {

struct ShellScripts : HelperTest {
    GameValue Ease(double t, double b, double ch, double d, double kind)
    {
        GameCtx c{nullptr, nullptr};
        return CallScript(c, txs_Script_scp_ease, t, b, ch, d, kind);
    }
    bool Inside(CInstance* self)
    {
        GameCtx c{self, nullptr};
        return CallScript(c, txs_Script_scp_inside_screen).Truth();
    }
    void Playfield(double x0, double x1, double y0, double y1)
    {
        GameCtx c{nullptr, nullptr};
        Global<"x_camera_playfield_begin">(c) = x0;
        Global<"x_camera_playfield_end">(c) = x1;
        Global<"y_camera_begin">(c) = y0;
        Global<"y_camera_end">(c) = y1;
    }
};

}  // namespace

TEST_F(ShellScripts, EaseCurves)
{
    struct Case {
        double t, b, c, d, kind, want;
    };
    const Case cases[] = {
        {0, 10, 50, 100, 1, 10},          // linear
        {100, 10, 50, 100, 1, 60},
        {50, 10, 50, 100, 1.000001, 35},  // a kind within the epsilon of 1 is 1
        {0, 10, 50, 100, 2, 10},          // ease-out circular
        {100, 10, 50, 100, 2, 60},
        {50, 10, 50, 100, 3, 10 + 50 * 0.03125},  // ease-in quintic
        {25, 10, 50, 100, 4, 10 + 25 * (1 - std::sqrt(0.75))},  // ease-in-out circular, first half
        {50, 10, 50, 100, 4, 35},
        {75, 10, 50, 100, 4, 10 + 25 * (std::sqrt(0.75) + 1)},
        {20, 10, 50, 100, 5, 25.125},  // ease-out bounce, each of its four pieces
        {50, 10, 50, 100, 5, 48.28125},
        {80, 10, 50, 100, 5, 57},
        {100, 10, 50, 100, 5, 60},
    };
    for (const Case& k : cases) {
        const GameValue v = Ease(k.t, k.b, k.c, k.d, k.kind);
        ASSERT_TRUE(v.IsNumber()) << "kind " << k.kind << " t " << k.t;
        EXPECT_NEAR(v.Raw()->val, k.want, 1e-9) << "kind " << k.kind << " t " << k.t;
    }
    // Kinds outside 1 to 5 give undefined.
    EXPECT_TRUE(Ease(50, 10, 50, 100, 0).IsUndefined());
    EXPECT_TRUE(Ease(50, 10, 50, 100, 6).IsUndefined());
    // Past the curve's end the circular kinds ask sqrt for a negative number.
    EXPECT_EQ(ReportOf([&] { Ease(250, 10, 50, 100, 2); }), "Cannot apply sqrt to negative number.");
    EXPECT_EQ(ReportOf([&] { Ease(160, 10, 50, 100, 4); }), "Cannot apply sqrt to negative number.");
}

TEST_F(ShellScripts, InsideScreenCountsItsBordersAsInside)
{
    CInstance* a = Create(0);
    struct Case {
        float x, y;
        bool inside;
    };
    // Borders a little off whole numbers, so a float position can sit within
    // 0.00001 of them or 0.00002 beyond.
    Playfield(185.000005, 455.000005, 100.000005, 460.000005);
    const Case cases[] = {
        {320, 200, true},  {185, 200, true},  {455, 200, true},  {320, 100, true},  {320, 460, true},
        {184, 200, false}, {456, 200, false}, {320, 99, false},  {320, 461, false},
    };
    for (const Case& k : cases) {
        a->m_x = k.x;
        a->m_y = k.y;
        EXPECT_EQ(Inside(a), k.inside) << k.x << "," << k.y;
    }
    // 0.00002 beyond a border is outside.
    Playfield(185.00002, 455, 100, 460);
    a->m_x = 185;
    a->m_y = 200;
    EXPECT_FALSE(Inside(a));
    Playfield(185, 454.99998, 100, 460);
    a->m_x = 455;
    EXPECT_FALSE(Inside(a));
}

TEST_F(ShellScripts, BounceEnemiesPushesAwayAndCapsTheSpeed)
{
    CInstance* other = Create(0, 100, 100);
    CInstance* self = Create(0, 110, 100);
    GameCtx c{self, nullptr};
    const GameValue id(static_cast<double>(other->m_id));
    struct Case {
        float ox, oy;
        double acceleration, maxSpeed, wantDirection, wantSpeed;
    };
    const Case cases[] = {
        {100, 100, 1, 5, 0, 1},    // pushed to the right, under the cap
        {110, 110, 3, 2, 90, 2},   // pushed up (the other is below), capped
        {110, 100, 1, 5, 0, 1},    // the same point: direction 0
    };
    for (const Case& k : cases) {
        other->m_x = k.ox;
        other->m_y = k.oy;
        Self<"speed">(c) = 0;
        CallScript(c, txs_Script_scp_bounce_enemies, id, k.acceleration, k.maxSpeed);
        EXPECT_NEAR(Self<"_bounce_direction">(c).Real(), k.wantDirection, 1e-4) << k.ox << "," << k.oy;
        EXPECT_NEAR(Self<"speed">(c).Real(), k.wantSpeed, 1e-4) << k.ox << "," << k.oy;
        EXPECT_EQ(Self<"_max_speed">(c).Real(), k.maxSpeed);
        EXPECT_EQ(Self<"_object">(c).Real(), id.Real());
    }
}

TEST_F(ShellScripts, GlobalCodeBindsTheScriptToItsGlobal)
{
    // A link whose rows carry scp_ease's function but no body for scp_bomb_launch.
    helpertest::Rows() = {
        {"txs_Script_scp_ease", reinterpret_cast<TCompiledFunction>(txs_Script_scp_ease), nullptr},
        {"txs_Script_scp_bomb_launch", nullptr, nullptr},
    };
    Code_LinkFree();
    Bind();
    GameCtx c{global, global};
    CallScript(c, txs_GlobalScript_scp_ease);
    CallScript(c, txs_GlobalScript_scp_bomb_launch);
    const GameValue method = Global<"scp_ease">(c);
    ASSERT_TRUE(RValue_IsCallable(method.Raw()));
    EXPECT_TRUE(Global<"scp_bomb_launch">(c).Get().IsUndefined());

    // A call through the method value runs the script.
    GameValue t(100.0), b(10.0), ch(50.0), d(100.0), kind(1.0);
    RValue* args[] = {t.Raw(), b.Raw(), ch.Raw(), d.Raw(), kind.Raw()};
    RValue result;
    RValue_InitUndefined(&result);
    Method_CallValue(nullptr, nullptr, &result, 5, method.Raw(), args);
    const GameValue eased = GameValue::Take(&result);
    EXPECT_EQ(eased.Real(), 60);
}
