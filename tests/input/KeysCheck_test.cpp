// Virtual keys driven from game code: added, shown and touched through the
// built-ins, drawn over whatever GPU state the game's drawing left behind.
#include <cstdio>

#include "../graphics/Device_Support.h"
#include "InputTestSupport.h"
#include "Builtins.h"
#include "TestValues.h"
#include "core/Code_Variable.h"
#include "input/IO_Mapping.h"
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
        g_IO.gui = GUISettings{};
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
        g_IO.gui = GUISettings{};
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

// Keys are placed in GUI coordinates: a GUI half the window's size draws
// them twice as large, and a letterboxed surface moves and narrows them.
TEST_F(KeysCheckDraw, DrawnThroughTheGuiSizeAndTheSurfaceRectangle)
{
    Call("virtual_key_show", {Num(Call("virtual_key_add", {Num(10), Num(8), Num(20), Num(10), Num('A')}))});
    const uint32_t white = PackRGBA(255, 255, 255), black = PackRGBA(0, 0, 0);
    struct Case {
        bool letterbox;
        int32_t x0, y0, x1, y1;  // the window pixels the key covers (exclusive ends)
    };
    // GUI 64 x 32 over 128 x 64: scale 2. Letterboxed to x 16..112: scale 1.5 from x 16.
    const Case cases[] = {{false, 20, 16, 60, 36}, {true, 31, 16, 61, 36}};
    g_IO.gui.width = 64;
    g_IO.gui.height = 32;
    for (const Case& c : cases) {
        void (*bars)(int32_t*, int32_t*, int32_t*, int32_t*) = [](int32_t* x, int32_t* y, int32_t* r, int32_t* b) {
            *x = 16, *y = 0, *r = 112, *b = 64;
        };
        g_IOMappingHooks.appSurfaceRect = c.letterbox ? bars : nullptr;
        const std::vector<uint32_t> frame = DrawKeys();
        ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight);
        auto at = [&](int x, int y) { return frame[size_t(y) * kWidth + x]; };
        EXPECT_EQ(at(c.x0, c.y0), white) << c.letterbox;
        EXPECT_EQ(at(c.x1 - 1, c.y1 - 1), white) << c.letterbox;
        EXPECT_EQ(at(c.x0 - 1, c.y0), black) << c.letterbox;
        EXPECT_EQ(at(c.x1, c.y1 - 1), black) << c.letterbox;
        EXPECT_EQ(at(c.x0, c.y1), black) << c.letterbox;
    }
    g_IOMappingHooks.appSurfaceRect = nullptr;
}

// Fingers reach the keys through the window's pointer messages and the
// window-to-GUI matrix; the key's edges stay pressed, held, released over
// frames, and a second finger on the same key changes nothing.
struct KeysCheckTouch : InputWindow {
    void TearDown() override
    {
        g_IOMappingHooks.guiInverse = nullptr;
        InputWindow::TearDown();
    }
};

TEST_F(KeysCheckTouch, FingersThroughTheGuiMatrixGiveOneFrameEdges)
{
    // A GUI half the window's size, moved 10 left: gx = x / 2 - 10, gy = y / 2.
    g_IOMappingHooks.guiInverse = [](float* m) {
        for (int32_t i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0f : 0.0f;
        m[0] = m[5] = 0.5f;
        m[12] = -10.0f;
    };
    IOVirtualKey* k = IO_GetVirtualKey(IO_FindFreeVirtualKey());
    k->left = 30, k->top = 20, k->right = 50, k->bottom = 40;
    k->key = 'Q';
    k->flags = IO_VIRTUAL_KEY_IN_USE;
    struct Frame {
        std::vector<SDL_Event> events;
        bool held, pressed, released;
    };
    // Window 320 x 240: x 0.25 is 80 (GUI 30, on the left edge), 0.3125 is 100 (GUI 40).
    const Frame frames[] = {
        {{Finger(SDL_FINGERDOWN, 1, 0.25f, 0.25f)}, false, true, false},
        {{Finger(SDL_FINGERDOWN, 2, 0.3125f, 0.25f)}, true, false, false},
        {{Finger(SDL_FINGERUP, 1, 0.25f, 0.25f)}, true, false, false},
        {{Finger(SDL_FINGERMOTION, 2, 0.75f, 0.25f)}, false, false, true},  // slid off
        {{}, false, false, false},
        {{Finger(SDL_FINGERMOTION, 2, 0.35f, 0.33f)}, false, true, false},  // back on: GUI (46, 39)
        {{Finger(SDL_FINGERMOTION, 2, 0.35f, 0.34f)}, false, false, true},  // GUI y 40: past the bottom
    };
    int32_t n = 0;
    for (const Frame& f : frames) {
        for (const SDL_Event& e : f.events) Push(e);
        Step();
        EXPECT_EQ(IO_KeyDown('Q'), f.held) << "frame " << n;
        EXPECT_EQ(IO_KeyPressed('Q'), f.pressed) << "frame " << n;
        EXPECT_EQ(IO_KeyReleased('Q'), f.released) << "frame " << n;
        ++n;
    }
}

// Text typed through the window: UTF-8 text input arrives one code point at
// a time, Backspace takes the last code point whole (not its last byte), and
// Enter, Tab and Escape are last characters that are never stored.
TEST_F(KeysCheckTouch, TypedUtf8TextAndBackspace)
{
    auto text = [this](const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = WindowId();
        std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
        Push(e);
    };
    text("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");  // a, e acute, euro, a smiling face
    Step();
    EXPECT_STREQ(IO_GetKeyboardString(), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(g_IO.keyboardStringLength, 4);
    EXPECT_EQ(IO_GetLastChar(), 0x1F600);
    Push(Key(true, SDL_SCANCODE_BACKSPACE));
    Push(Key(false, SDL_SCANCODE_BACKSPACE));
    Push(Key(true, SDL_SCANCODE_BACKSPACE));
    Step();
    EXPECT_STREQ(IO_GetKeyboardString(), "a\xC3\xA9");
    EXPECT_EQ(IO_GetLastChar(), 8);
    for (SDL_Scancode sc : {SDL_SCANCODE_RETURN, SDL_SCANCODE_TAB, SDL_SCANCODE_ESCAPE}) {
        Push(Key(true, sc));
        Push(Key(false, sc));
    }
    text("z");
    Step();
    EXPECT_STREQ(IO_GetKeyboardString(), "a\xC3\xA9z");
    // A malformed byte in the text is dropped, not stored.
    text("\xFF" "b");
    Step();
    EXPECT_STREQ(IO_GetKeyboardString(), "a\xC3\xA9zb");
}

}  // namespace
