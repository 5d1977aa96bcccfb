// Virtual keys driven from game code: added, shown and touched through the
// built-ins, drawn over whatever GPU state the game's drawing left behind.
#include "../graphics/Device_Support.h"
#include "Builtins.h"
#include "TestValues.h"
#include "core/Code_Variable.h"
#include "input/IO_Main.h"
#include "input/IO_VirtualKeys.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"

namespace {

using testval::Num;

struct KeysCheckDraw : DisplayTest {
    void SetUp() override
    {
        DisplayTest::SetUp();
        std::memset(&IO_Frame(), 0, sizeof IO_Frame());
        std::memset(&IO_Raw(), 0, sizeof IO_Raw());
        std::memset(g_IO.pointers, 0, sizeof g_IO.pointers);
        IO_Init(nullptr, nullptr);
        IO_StartStep();
        if (Code_Variable_NameMapExists()) Code_Variable_Free();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_3D);
        Function_AddArea(BUILTIN_AREA_ZABRO);
        g_RenderStateManager.InitDefaults();
        GR_RenderState_InstallHooks();
    }
    void TearDown() override
    {
        g_RenderStateManager.InitDefaults();
        g_RenderStateManager.stackDepth = 0;
        Function_Free();
        IO_End();
        DisplayTest::TearDown();
    }
    static double Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = RValue_AsReal(&r);
        RValue_Release(&r);
        return v;
    }
    // The frame with the keys drawn over black.
    std::vector<uint32_t> DrawKeys()
    {
        EXPECT_TRUE(Start_Frame());
        GR_Clear(PackRGBA(0, 0, 0), 1.0f, 3);
        IO_DrawVirtualKeys();
        GR_D3D_FrameEnd();
        return ReadFrame();
    }
};

// The keys are white rectangles whatever depth test, culling, fog, alpha test
// or blend mode the game's drawing left on, and the game gets its states back.
TEST_F(KeysCheckDraw, KeysAreWhiteOverTheGameStatesAndThoseComeBack)
{
    const double handle = Call("virtual_key_add", {Num(10), Num(8), Num(30), Num(20), Num('A')});
    ASSERT_EQ(handle, 1.0);
    Call("virtual_key_show", {Num(handle)});
    const uint32_t white = PackRGBA(255, 255, 255), black = PackRGBA(0, 0, 0);

    struct Case {
        const char* what;
        const char* name;
        std::vector<double> args;
        int32_t state;  // the render state the call sets
    };
    const Case cases[] = {
        {"fog", "gpu_set_fog", {1, 0x0000FF, 0, 1}, 13},
        {"clockwise culling", "gpu_set_cullmode", {1}, 8},
        {"counter-clockwise culling", "gpu_set_cullmode", {2}, 8},
        {"alpha test", "gpu_set_alphatestenable", {1}, 5},
        {"depth test", "gpu_set_ztestenable", {1}, 1},
        {"subtractive blending", "gpu_set_blendmode", {3}, 6},
    };
    for (const Case& c : cases) {
        g_RenderStateManager.InitDefaults();
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(Num(a));
        Call(c.name, std::move(args));
        if (c.state == 5) Call("gpu_set_alphatestref", {Num(255)});
        if (c.state == 1) Call("gpu_set_zfunc", {Num(1)});  // never passes
        const uint32_t set = g_RenderStateManager.GetRenderState(c.state);
        const std::vector<uint32_t> frame = DrawKeys();
        ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight);
        auto at = [&](int x, int y) { return frame[size_t(y) * kWidth + x]; };
        EXPECT_EQ(at(10, 8), white) << c.what;
        EXPECT_EQ(at(39, 27), white) << c.what;
        EXPECT_EQ(at(40, 27), black) << c.what;
        EXPECT_EQ(g_RenderStateManager.GetRenderState(c.state), set) << c.what;
        EXPECT_EQ(g_RenderStateManager.stackDepth, 0) << c.what;
    }
}

// A key reaching past the largest coordinate ends there instead of wrapping
// round to a negative edge; a full table answers -1.
TEST_F(KeysCheckDraw, EdgesPastTheLargestCoordinateAndAFullTable)
{
    const double big = 2147483647.0 - 5;
    const double handle = Call("virtual_key_add", {Num(big), Num(big), Num(100), Num(50), Num('B')});
    ASSERT_EQ(handle, 1.0);
    const IOVirtualKey* k = IO_GetVirtualKey(0);
    EXPECT_EQ(k->right, INT32_MAX);
    EXPECT_EQ(k->bottom, INT32_MAX);
    EXPECT_EQ(k->width, 100);
    const double low = Call("virtual_key_add", {Num(-2147483647.0 - 1), Num(0), Num(-10), Num(5), Num('C')});
    EXPECT_EQ(IO_GetVirtualKey(int32_t(low) - 1)->right, INT32_MIN);

    for (int32_t i = 2; i < IO_VIRTUAL_KEY_SLOTS; ++i) Call("virtual_key_add", {Num(0), Num(0), Num(1), Num(1), Num('D')});
    EXPECT_EQ(Call("virtual_key_add", {Num(0), Num(0), Num(1), Num(1), Num('E')}), -1.0);
    Call("virtual_key_delete", {Num(7)});
    EXPECT_EQ(Call("virtual_key_add", {Num(0), Num(0), Num(1), Num(1), Num('E')}), 7.0);
}

}  // namespace
