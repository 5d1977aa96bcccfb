// The gpu_* built-ins: blend modes that really change what is drawn, the
// blend-mode decision, array forms and their refusals, fog, the colour mask,
// sampler states with their stage and range tests, the draw depth, and the
// whole state carried through a ds_map.
#include <cstring>
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "GraphicsTestEnv.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Code_Variable.h"
#include "core/Debug_Hooks.h"
#include "core/Error.h"
#include "data/Header.h"
#include "library/DsMap.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Render_State.h"

using builtincalls::Array;
using builtincalls::NumArray;
using builtincalls::Real;

namespace {

using testval::Num;

// Calls the gpu_* built-ins by name as a script would, then checks them from two sides: the values
// held in g_RenderStateManager and the pixels drawn with them. Those states outlive a test, so
// they are reset both before and after each one.
class GPUStateTest : public RenderTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first here and last in TearDown, so the steps between run while
        // its drawing setup exists.
        RenderTest::SetUp();
        // The reports read here go to the consoles, which needs the game's
        // variable names absent (with them a report throws); a test that
        // loaded a game before may have left them.
        if (Code_Variable_NameMapExists()) Code_Variable_Free();
        m_version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        // The built-in table may already hold these names from an earlier test, so the area is
        // entered only when a lookup fails.
        if (Function_FindBuiltin("gpu_set_blendmode") < 0) EnterBuiltinArea(BUILTIN_AREA_3D);
        g_RenderStateManager.InitDefaults();
        GR_RenderState_InstallHooks();
        g_ErrorAbortRequested = false;
    }
    void TearDown() override
    {
        g_RenderStateManager.InitDefaults();
        // A test may end with a push it never popped. The depth is set to zero so that the next
        // test starts with an empty stack.
        g_RenderStateManager.stackDepth = 0;
        g_ErrorAbortRequested = false;
        g_GameHeader.version2 = m_version2;
        RenderTest::TearDown();
    }
    // Whether the text was reported since the last call.
    bool Reported(const char* text) { return builtincalls::Reported(capture, text); }
    // Reads a state by its raw number, past the getters. Some getters convert what is stored, so a
    // test that cares about the stored value has to look here.
    static uint32_t State(int32_t n) { return g_RenderStateManager.GetRenderState(n); }
    ConsoleCapture capture;
    bool m_version2 = false;
};

// Too few arguments are refused by the call table before a body runs; the
// bodies' own counts are seen with too many.

TEST_F(GPUStateTest, AdditiveModeAddsToWhatIsDrawnAndNormalRestores)
{
    // With an opaque source the additive result is the plain sum per channel: 100+50=150,
    // 50+60=110 and 20+70=90.
    GR_Clear(RGBA(100, 50, 20, 255), 1.0f, 1);
    Real("gpu_set_blendmode", {Num(1)});
    DrawRect(0, 0, W, H, RGBA(50, 60, 70, 255));
    EXPECT_EQ(Pixel(4, 4), RGBA(150, 110, 90, 255));
    // Mode 0 with an opaque colour replaces what was there, so the pixel equals the source and no
    // trace of the earlier sum is left.
    Real("gpu_set_blendmode", {Num(0)});
    DrawRect(0, 0, W, H, RGBA(50, 60, 70, 255));
    EXPECT_EQ(Pixel(4, 4), RGBA(50, 60, 70, 255));
    // Subtractive: the destination scaled by the inverse source colour.
    GR_Clear(RGBA(200, 200, 200, 255), 1.0f, 1);
    // A source channel of 255 leaves 200*(1-1)=0 and one of 0 leaves 200*(1-0)=200. The top byte,
    // alpha, is masked out of the comparison.
    Real("gpu_set_blendmode", {Num(3)});
    DrawRect(0, 0, W, H, RGBA(255, 0, 255, 255));
    EXPECT_EQ(Pixel(4, 4) & 0xFFFFFF, RGBA(0, 200, 0, 0) & 0xFFFFFF);
}

TEST_F(GPUStateTest, ColourMaskKeepsMaskedChannels)
{
    GR_Clear(RGBA(10, 20, 30, 255), 1.0f, 1);
    // The array is red, green, blue, alpha, stored as bits from the lowest up: 1+4=5. Green
    // therefore keeps the cleared 20 while red and blue become 200. Alpha is 255 in both colours,
    // so the pixel alone says nothing about its mask.
    Real("gpu_set_colourwriteenable", {NumArray({1, 0, 1, 0})});
    EXPECT_EQ(State(24), 5u);
    DrawRect(0, 0, W, H, RGBA(200, 200, 200, 255));
    EXPECT_EQ(Pixel(1, 1), RGBA(200, 20, 200, 255));
}

TEST_F(GPUStateTest, BlendModeDecision)
{
    struct Case {
        const char* call;
        std::vector<double> args;
        double mode;
    };
    // The mode read back is worked out from what was set. An unknown mode such as 7 falls back to
    // 0, the factor pair 5,6 counts as mode 0, and pairs that match no mode give -1. The
    // four-factor case gives -1 as well, with an alpha pair that differs from its colour pair.
    const Case cases[] = {
        {"gpu_set_blendmode", {1}, 1},
        {"gpu_set_blendmode", {2}, 2},
        {"gpu_set_blendmode", {3}, 3},
        {"gpu_set_blendmode", {7}, 0},
        {"gpu_set_blendmode_ext_sepalpha", {5, 2, 5, 6}, -1},
        {"gpu_set_blendmode_ext", {5, 6}, 0},
        {"gpu_set_blendmode_ext", {1, 2}, -1},
        {"gpu_set_blendmode_ext", {5, 7}, -1},
        {"gpu_set_blendmode_ext", {2, 2}, -1},
    };
    // The cases run one after another without a reset, so each call must fully replace the mode
    // left by the one before.
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double v : c.args) args.push_back(Num(v));
        Real(c.call, std::move(args));
        EXPECT_EQ(Real("gpu_get_blendmode"), c.mode) << c.call << " " << c.args[0] << "," << c.args[1];
    }
    // The alpha pair differs from the colour pair here, so a getter that mixed them up would show.
    // State 33 is 1 while separate alpha factors are in use.
    Real("gpu_set_blendmode_ext_sepalpha", {Num(5), Num(2), Num(8), Num(9)});
    EXPECT_EQ(Array("gpu_get_blendmode_ext_sepalpha"), (std::vector<double>{5, 2, 8, 9}));
    EXPECT_EQ(State(33), 1u);
    EXPECT_EQ(Real("gpu_get_blendmode_srcalpha"), 8);
    EXPECT_EQ(Real("gpu_get_blendmode_destalpha"), 9);
    // Choosing a simple mode ends the separate alpha factors: state 33 goes back to 0, and the
    // colour pair reads 5,2.
    Real("gpu_set_blendmode", {Num(1)});
    EXPECT_EQ(State(33), 0u);
    EXPECT_EQ(Array("gpu_get_blendmode_ext"), (std::vector<double>{5, 2}));
}

TEST_F(GPUStateTest, ArrayFormsAndTheirRefusals)
{
    // Two values are taken from a longer array.
    Real("gpu_set_blendmode_ext", {NumArray({1, 4, 9})});
    // The first two values, 1 and 4, are recognised as mode 3 and the 9 is ignored. The same check
    // after the two refusals below shows that they left the mode alone.
    EXPECT_EQ(Real("gpu_get_blendmode"), 3);
    Real("gpu_set_blendmode_ext", {NumArray({5})});
    EXPECT_TRUE(Reported("gpu_set_blendmode_ext() - invalid array (must be 2 values)"));
    // Extra values are tolerated only inside an array; three separate arguments are refused.
    Real("gpu_set_blendmode_ext", {Num(5), Num(6), Num(7)});
    EXPECT_TRUE(Reported("gpu_set_blendmode_ext() - should be passed two parameters"));
    EXPECT_EQ(Real("gpu_get_blendmode"), 3);

    // Kept to compare with afterwards, so the check doesn't depend on what the default is. Both
    // refused calls ask for fog to be enabled, yet state 13 must stay 0.
    const uint32_t fog = State(15);
    Real("gpu_set_fog", {NumArray({1, 255, 10})});
    EXPECT_TRUE(Reported("gpu_set_fog() - invalid array (must be 4 values)"));
    Real("gpu_set_fog", {Num(1), Num(2)});
    EXPECT_TRUE(Reported("gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))"));
    EXPECT_EQ(State(13), 0u);
    EXPECT_EQ(State(15), fog);

    Real("gpu_set_colourwriteenable", {NumArray({1, 1, 1})});
    EXPECT_TRUE(Reported("gpu_set_colourwriteenable() - invalid array (must be 4 values)"));
    // Both spellings work on the same state: red, green and blue give 1+2+4=7, with alpha off.
    Real("gpu_set_colorwriteenable", {NumArray({1, 1, 1, 0})});
    EXPECT_EQ(State(24), 7u);
    EXPECT_EQ(Array("gpu_get_colourwriteenable"), (std::vector<double>{1, 1, 1, 0}));
    // Unlike the two-factor form, this one doesn't cut a longer array down: five values are
    // refused. A single number gets the same message about the array.
    Real("gpu_set_blendmode_ext_sepalpha", {NumArray({1, 2, 3, 4, 5})});
    EXPECT_TRUE(Reported("gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)"));
    Real("gpu_set_blendmode_ext_sepalpha", {Num(1)});
    EXPECT_TRUE(Reported("gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)"));
}

TEST_F(GPUStateTest, FogStoresOpaqueColourOnlyWhenEnabled)
{
    // The colour comes back with its top byte set to 255, which adds 0xFF000000, or 4278190080, to
    // the value passed in.
    Real("gpu_set_fog", {Num(1), Num(0x123456), Num(10), Num(200.5)});
    EXPECT_EQ(Array("gpu_get_fog"), (std::vector<double>{1, 4278190080.0 + 0x123456, 10, 200.5}));
    // Disabling changes only the first value. The new colour, start and end are dropped and the
    // earlier ones stay.
    Real("gpu_set_fog", {Num(0), Num(0xFF), Num(1), Num(2)});
    EXPECT_EQ(Array("gpu_get_fog"), (std::vector<double>{0, 4278190080.0 + 0x123456, 10, 200.5}));
}

TEST_F(GPUStateTest, RenderStateSettersGettersAndCounts)
{
    // The two setters store differently: z-write turns 5 into 1, while z-test keeps the raw 7 and
    // only its getter reduces that to 1.
    Real("gpu_set_zwriteenable", {Num(5)});
    EXPECT_EQ(State(4), 1u);
    EXPECT_EQ(Real("gpu_get_zwriteenable"), 1);
    Real("gpu_set_ztestenable", {Num(7)});
    EXPECT_EQ(State(1), 7u);
    EXPECT_EQ(Real("gpu_get_ztestenable"), 1);
    Real("gpu_set_alphatestref", {Num(128)});
    EXPECT_EQ(Real("gpu_get_alphatestref"), 128);
    // The state is an unsigned 32-bit value, so -1 wraps to 2^32-1 and is read back as that
    // number.
    Real("gpu_set_cullmode", {Num(-1)});
    EXPECT_EQ(Real("gpu_get_cullmode"), 4294967295.0);  // unsigned
    Real("gpu_set_depth", {Num(0.5)});
    EXPECT_EQ(Real("gpu_get_depth"), 0.5);
    // The depth is held as a float. 0.5 is exact in one, but 0.1 is rounded, so the expected value
    // has to go through float too.
    Real("gpu_set_depth", {Num(0.1)});
    EXPECT_EQ(Real("gpu_get_depth"), double(0.1f));

    Real("gpu_set_blendenable", {Num(1), Num(1)});
    EXPECT_TRUE(Reported("gpu_set_blendenable() - wrong number of parameters (takes a single true\false parameter)"));
    // A getter given an argument reports it and returns its own preset result, which is not the
    // same for all: 0 here and -1 for the blend mode.
    EXPECT_EQ(Real("gpu_get_zfunc", {Num(1)}), 0);
    EXPECT_TRUE(Reported("gpu_get_zfunc() - shouldn't take any arguments"));
    EXPECT_EQ(Real("gpu_get_blendmode", {Num(1)}), -1);
    EXPECT_TRUE(Reported("gpu_get_blendmode() - shouldn't take any arguments"));
    EXPECT_EQ(Real("gpu_get_colorwriteenable", {Num(1)}), 0);
    EXPECT_TRUE(Reported("gpu_get_colorwriteenable_r() - shouldn't take any arguments"));
}

// With too few arguments the built-in's own body still answers. Each case checks for its message,
// a numeric result and an unchanged state.
TEST_F(GPUStateTest, TooFewArgumentsGetTheBuiltInsOwnMessage)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* message;
    };
    // The messages are matched as printed, and the name inside one can differ from the name
    // called, as in the last case.
    const Case cases[] = {
        {"gpu_set_zfunc", {}, "gpu_set_zfunc() - should be passed a single parameter"},
        {"gpu_set_depth", {}, "gpu_set_depth() - wrong number of parameters (takes a single numeric parameter)"},
        {"gpu_set_texfilter", {}, "gpu_set_texfilter() - should be passed a single parameter"},
        {"gpu_set_texfilter_ext", {1},
         "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"},
        {"gpu_set_state", {}, "gpu_set_state() - wrong number of arguments - should take ds_map"},
        {"gpu_get_tex_filter_ext", {}, "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"},
    };
    // Copies each render state and each stage's sampler states into one flat list, so a single
    // comparison finds a change anywhere.
    auto states = [] {
        std::vector<uint32_t> all;
        for (int32_t i = 0; i < RS_RENDER_STATES; ++i) all.push_back(g_RenderStateManager.GetRenderState(i));
        for (int32_t stage = 0; stage < RS_SAMPLER_STAGES; ++stage)
            for (int32_t i = 0; i < RS_SAMPLER_STATES; ++i)
                all.push_back(g_RenderStateManager.GetSamplerState(stage, i));
        return all;
    };
    // The depth is not part of that list, so it gets a known value and its own check in the loop.
    // 0.25 is exact as a float.
    Real("gpu_set_depth", {Num(0.25)});
    const std::vector<uint32_t> before = states();
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(Num(a));
        RValue r = CallBuiltin(c.name, std::move(args));
        // The table's generic text appears nowhere but inside the built-in's own.
        std::string printed = capture.error.m_text + capture.release.m_text;
        // Some of the built-ins' own messages, such as that of gpu_set_state, contain the generic
        // wording. They are cut out first so that the search below finds only text from the table.
        // Each pass shortens the string, so the loop ends.
        for (size_t at; (at = printed.find(c.message)) != std::string::npos;) printed.erase(at, strlen(c.message));
        EXPECT_EQ(printed.find(std::string(c.name) + "() - wrong number of arguments"), std::string::npos) << printed;
        // This comes after the text was copied, because Reported looks only at what was printed
        // since its last call.
        EXPECT_TRUE(Reported(c.message)) << c.name;
        // The body ran: its own preset result, and nothing changed.
        EXPECT_EQ(KindOf(&r), VALUE_NUMBER) << c.name;
        // The result is released by hand because the case needs the raw value to check its kind.
        RValue_Release(&r);
        EXPECT_EQ(states(), before) << c.name;
        EXPECT_EQ(g_Render.view.depth, 0.25f) << c.name;
    }
}

TEST_F(GPUStateTest, SamplerStatesStagesAndAnisotropyRange)
{
    // The form without a stage writes all eight stages.
    Real("gpu_set_tex_filter", {Num(0)});
    for (int32_t s = 0; s < 8; ++s) EXPECT_EQ(g_RenderStateManager.GetSamplerState(s, 1), 0u) << s;
    // Only stage 3 changes. The getter without a stage still gives 0, so it doesn't pick up a
    // value from another stage.
    Real("gpu_set_texfilter_ext", {Num(3), Num(1)});
    EXPECT_EQ(Real("gpu_get_tex_filter_ext", {Num(3)}), 1);
    EXPECT_EQ(Real("gpu_get_texfilter"), 0);
    // Repeat is stored the other way round: switching it on writes 0 to state 3, and the getter
    // turns that back into 1.
    Real("gpu_set_texrepeat", {Num(1)});
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(5, 3), 0u);
    EXPECT_EQ(Real("gpu_get_tex_repeat"), 1);
    // The stored states are uint32_t, yet the fraction in 1.5 has to survive the way in and out.
    Real("gpu_set_tex_min_mip_ext", {Num(2), Num(1.5)});
    EXPECT_EQ(Real("gpu_get_tex_min_mip_ext", {Num(2)}), 1.5);

    // Out-of-range stages: nothing done, the preset result.
    EXPECT_EQ(Real("gpu_get_tex_min_mip_ext", {Num(8)}), -1);
    EXPECT_EQ(Real("gpu_get_tex_filter_ext", {Num(-1)}), 0);
    // A stage past 7 is ignored without a report, unlike a wrong argument count.
    Real("gpu_set_tex_mip_enable_ext", {Num(9), Num(1)});
    EXPECT_FALSE(Reported("gpu_set_texmipenable_ext()"));

    // A valid 4 goes in first, so the check after the loop can tell that neither 0 nor 17 replaced
    // it on any stage.
    Real("gpu_set_tex_max_aniso", {Num(4)});
    for (double bad : {0.0, 17.0}) {
        Real("gpu_set_tex_max_aniso", {Num(bad)});
        EXPECT_TRUE(Reported("gpu_set_tex_max_aniso() - value must be between 1 and 16")) << bad;
        // The one-stage form tests the value before the stage.
        Real("gpu_set_tex_max_aniso_ext", {Num(12), Num(bad)});
        EXPECT_TRUE(Reported("gpu_set_tex_max_aniso() - value must be between 1 and 16")) << bad;
    }
    for (int32_t s = 0; s < 8; ++s) EXPECT_EQ(g_RenderStateManager.GetSamplerState(s, 8), 4u) << s;
    // The upper limit itself is allowed.
    Real("gpu_set_tex_max_aniso", {Num(16)});
    for (int32_t s = 0; s < 8; ++s) EXPECT_EQ(g_RenderStateManager.GetSamplerState(s, 8), 16u) << s;

    Real("gpu_set_tex_mip_bias_ext", {Num(1), Num(2), Num(3)});
    EXPECT_TRUE(Reported("gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)"));
    Real("gpu_get_tex_max_mip_ext", {Num(1), Num(2)});
    EXPECT_TRUE(Reported("gpu_get_texmaxmip_ext() - should take stage index"));
}

TEST_F(GPUStateTest, WholeStateThroughAMap)
{
    Real("gpu_set_blendmode", {Num(1)});
    Real("gpu_set_fog", {Num(1), Num(0xFF), Num(3), Num(4.5)});
    Real("gpu_set_tex_mip_bias_ext", {Num(6), Num(-0.25)});
    // The built-in returns the index of a new map, which the test has to destroy itself.
    const int32_t saved = int32_t(Real("gpu_get_state"));
    CDS_Map* map = DsMap_Get(saved);
    ASSERT_NE(map, nullptr);
    // Fixes the number of saved entries, so a state added to or dropped from the map shows up
    // here.
    EXPECT_EQ(map->Size(), 98);

    // The saved settings are changed before the restore, so the values checked afterwards can only
    // have come from the map. The bias goes to 2 on all stages; stage 6 must return to -0.25 and
    // stage 5 to its default 0.
    Real("gpu_set_blendmode", {Num(3)});
    Real("gpu_set_fog", {Num(0), Num(0), Num(0), Num(0)});
    Real("gpu_set_tex_mip_bias", {Num(2)});
    Real("gpu_set_state", {Num(saved)});
    EXPECT_EQ(Real("gpu_get_blendmode"), 1);
    EXPECT_EQ(Array("gpu_get_fog"), (std::vector<double>{1, 4278190080.0 + 0xFF, 3, 4.5}));
    EXPECT_EQ(Real("gpu_get_tex_mip_bias_ext", {Num(6)}), -0.25);
    EXPECT_EQ(Real("gpu_get_tex_mip_bias_ext", {Num(5)}), 0);
    DsMap_DestroyIndex(saved);

    // Sampler keys: the stage follows the name; none is stage 0; past 7 nothing.
    Real("gpu_set_tex_filter", {Num(0)});
    // Each entry is a key, a number and a null string. Setting the filter to 0 beforehand makes
    // any stage reached by a wrongly read key stand out.
    const int32_t keys = DsMap_CreateWithPairs(5, "magfilter3", 1.0, nullptr, "magfilter", 1.0, nullptr, "minfilter12",
                                               1.0, nullptr, "addressu 5", 0.0, nullptr, "nosuchstate", 1.0, nullptr);
    Real("gpu_set_state", {Num(keys)});
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(3, 0), 1u);
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(0, 0), 1u);
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(0, 2), 0u);  // no leading digits: stage 0
    // Stage 5 keeps its 1, so the digit after the space in "addressu 5" was not taken as a stage.
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(5, 2), 1u);
    // "minfilter12" must not wrap round to another stage or be cut to stage 1, so the state is
    // checked on all eight.
    for (int32_t s = 0; s < 8; ++s) EXPECT_EQ(g_RenderStateManager.GetSamplerState(s, 1), 0u) << s;
    DsMap_DestroyIndex(keys);

    // The map was destroyed just above and no other was created since, so its index is now
    // invalid.
    Real("gpu_set_state", {Num(keys)});
    EXPECT_TRUE(Reported("gpu_set_state() - ds_map index is invalid"));
    // The argument count is tested before the index: the map is still invalid, but the report is
    // about the count.
    Real("gpu_set_state", {Num(keys), Num(1)});
    EXPECT_TRUE(Reported("gpu_set_state() - wrong number of arguments - should take ds_map"));
}

// A pop brings back what was in force at the push, including the cull mode that was changed only
// afterwards. The second pop has no push to match and must be reported.
TEST_F(GPUStateTest, PushAndPopRestoreTheState)
{
    Real("gpu_set_blendmode", {Num(1)});
    Real("gpu_push_state");
    Real("gpu_set_blendmode", {Num(2)});
    Real("gpu_set_cullmode", {Num(2)});
    Real("gpu_pop_state");
    EXPECT_EQ(Real("gpu_get_blendmode"), 1);
    EXPECT_EQ(Real("gpu_get_cullmode"), 0);
    Real("gpu_pop_state");
    EXPECT_TRUE(Reported("Attempting to drop below bottom of GPU state stack"));
}

// Collects what the debugger hook receives. It lives outside the test because a lambda that
// captures nothing can't reach the test's locals.
std::string g_GPUStateTestEcho;

TEST_F(GPUStateTest, TextureFlushTellsTheDebuggerWhenTheDataAsks)
{
    // The hook and the flag are global. Both are put back at the end, which is always reached
    // because the test uses only non-fatal checks.
    const bool messages = g_GameHeader.debuggerMessages;
    auto* const previous = g_pDebugEchoHook;
    g_pDebugEchoHook = [](int32_t type, const char* text) {
        // Each call adds its type, a colon, the text and a semicolon, so the final string also
        // shows how many messages came and in what order.
        g_GPUStateTestEcho += std::to_string(type) + ":" + text + ";";
    };
    g_GPUStateTestEcho.clear();
    // With the flag off the flush must stay silent, so the single message expected later belongs
    // to the second flush alone.
    g_GameHeader.debuggerMessages = false;
    EXPECT_EQ(Real("draw_texture_flush"), 0);
    EXPECT_EQ(g_GPUStateTestEcho, "");
    g_GameHeader.debuggerMessages = true;
    EXPECT_EQ(Real("draw_texture_flush"), 0);
    EXPECT_EQ(g_GPUStateTestEcho, "4:Flushed all textures;");
    EXPECT_EQ(Real("draw_flush"), 0);
    g_pDebugEchoHook = previous;
    g_GameHeader.debuggerMessages = messages;
}

}  // namespace
