// Where the frame is drawn: straight into the back buffer, so that the present
// only swaps, and into the frame texture (the back buffer's pixels carried
// across) from the moment the frame does what the back buffer cannot hold
// alike; screen reads give the frame's pixels wherever they are.
#include "Device_Support.h"

#include "platform/MemoryManager.h"
#include "render/Graphics_Frame.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_States.h"
#include "render/Graphics_Texture.h"
#include "sys/gpu/Gpu.h"
#include "window/Graphics_WindowState.h"

namespace {

bool FrameInBackBuffer()
{
    const GR_TargetEntry& e = g_Render.targets.stack[0];
    return GR_Frame_InBackBuffer() && !e.colour[0] && !e.depth;
}

struct FrameTest : DisplayTest {
    void SetUp() override
    {
        // The probe's answer lasts the process; a window of an earlier test
        // must not give it.
        g_Render.display.framePath = GR_FramePath{};
        DisplayTest::SetUp();
        StateBlock_SetRenderState(1, 0);  // no depth test, as 2D drawing starts
        StateBlock_SetRenderState(25, 0);
    }

    uint32_t ScreenPixel(int32_t x, int32_t y)
    {
        int32_t format = 0;
        uint8_t* p = GR_Screen_ReadPixels(x, y, 1, 1, &format);
        uint32_t value = 0;
        if (p)
            memcpy(&value, p, 4);
        MEM_FREE(p);
        return value;
    }

    // One frame: a blue clear, a red rectangle, then what `more` draws; presented.
    template <class More>
    void Frame(More more)
    {
        ASSERT_TRUE(Start_Frame());
        GR_Clear(PackRGBA(0, 0, 255), 1.0f, 3);
        DisplayTest_DrawRect(10, 5, 30, 20, PackRGBA(255, 0, 0, 128));
        more();
        ASSERT_TRUE(End_Frame(true));
    }
};

TEST_F(FrameTest, PlainFrameIsDrawnIntoTheBackBufferAndPresentedWithoutACopy)
{
    EXPECT_EQ(g_Render.display.framePath.backBufferUsable, 1);  // kept over a swap, with alpha
    Gpu_ResetStats();
    Frame([] { EXPECT_TRUE(FrameInBackBuffer()); });
    const GpuStats s = Gpu_GetStats();
    EXPECT_EQ(s.copiedPixels, 0u);
    EXPECT_EQ(s.presents, 1u);

    // Read after the present, from the back buffer: the frame texture's
    // pixels for the same frame, alpha included.
    EXPECT_TRUE(GR_Frame_InBackBuffer());
    const std::vector<uint32_t> direct = ReadFrame();
    ASSERT_EQ(direct.size(), size_t(kWidth) * kHeight);
    EXPECT_EQ(ScreenPixel(20, 4), PackRGBA(0, 0, 255));
    EXPECT_EQ(ScreenPixel(20, 10), direct[size_t(10) * kWidth + 20]);
    EXPECT_LT(direct[size_t(10) * kWidth + 20] >> 24, 255u);  // the half-transparent red's blend
    Frame([] { GR_Frame_UseTexture(); });
    EXPECT_FALSE(GR_Frame_InBackBuffer());
    EXPECT_EQ(ReadFrame(), direct);
    // A rectangle partly outside reads 0 there.
    int32_t format = 0;
    uint8_t* p = GR_Screen_ReadPixels(kWidth - 1, 0, 2, 1, &format);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[2], 255);
    EXPECT_EQ(p[4] | p[5] | p[6] | p[7], 0);
    MEM_FREE(p);
}

// Each need moves the frame into the frame texture with the pixels drawn so
// far, draws on there, is copied in at the present, and the frame after it
// starts in the frame texture; the one after that, needing nothing, goes back.
TEST_F(FrameTest, ANeedMovesTheFrameIntoTheFrameTextureUntilAFrameWithoutOne)
{
    GRTexture* extra = GR_Texture_CreateNative(kWidth, kHeight, 0, 0x2 | 0x4, 6);
    ASSERT_NE(extra, nullptr);
    struct Need {
        const char* what;
        void (*act)(GRTexture* extra);
        void (*undo)(GRTexture* extra);
    };
    const Need needs[] = {
        {"a depth test", [](GRTexture*) { StateBlock_SetRenderState(1, 1); }, [](GRTexture*) { StateBlock_SetRenderState(1, 0); }},
        {"a stencil test", [](GRTexture*) { StateBlock_SetRenderState(25, 1); }, [](GRTexture*) { StateBlock_SetRenderState(25, 0); }},
        {"a second target", [](GRTexture* t) { GR_Target_Set(1, t); }, [](GRTexture*) { GR_Target_Set(1, nullptr); }},
        {"the last frame", [](GRTexture*) { GR_Batch_Flush(); GR_Frame_UseTexture(); }, [](GRTexture*) {}},
    };
    Frame([] {});
    const uint32_t red = ScreenPixel(20, 10);  // half-transparent red over blue, drawn in the back buffer
    for (const Need& need : needs) {
        SCOPED_TRACE(need.what);
        Gpu_ResetStats();
        Frame([&] {
            need.act(extra);
            DisplayTest_DrawRect(40, 30, 60, 50, PackRGBA(0, 255, 0));
            GR_Batch_Flush();
            EXPECT_FALSE(GR_Frame_InBackBuffer());
            EXPECT_EQ(g_Render.targets.stack[0].colour[0], g_Render.display.frameTexture);
            need.undo(extra);
        });
        // Carried across once, copied in once.
        EXPECT_EQ(Gpu_GetStats().copiedPixels, 2u * kWidth * kHeight);
        EXPECT_EQ(ScreenPixel(20, 10), red);
        EXPECT_EQ(ScreenPixel(50, 40), PackRGBA(0, 255, 0));
        const std::vector<uint8_t> back = ReadGpuTexture(g_Render.display.backBuffer);
        ASSERT_EQ(back.size(), size_t(kWidth) * kHeight * 4);
        EXPECT_EQ(back[(size_t(40) * kWidth + 50) * 4 + 1], 255);  // green reached the window

        Frame([] { EXPECT_FALSE(GR_Frame_InBackBuffer()); });
        Frame([] { EXPECT_TRUE(FrameInBackBuffer()); });
    }
    GR_Texture_FreeNative(extra);
}

// A depth clear asked for while the frame was in the back buffer (which has no
// depth) holds in the frame texture once a depth-tested draw moves it there.
TEST_F(FrameTest, DepthClearedInTheBackBufferHoldsAfterTheMove)
{
    // The frame texture's depth left at the rectangle's depth.
    ASSERT_TRUE(Start_Frame());
    StateBlock_SetRenderState(1, 1);
    StateBlock_SetRenderState(4, 1);
    StateBlock_SetRenderState(9, 8);  // always
    DisplayTest_DrawRect(0, 0, 20, 20, PackRGBA(255, 0, 0));
    GR_Batch_Flush();
    StateBlock_SetRenderState(1, 0);
    ASSERT_TRUE(End_Frame(true));
    ASSERT_TRUE(Start_Frame());  // in the frame texture, nothing needed
    ASSERT_TRUE(End_Frame(true));

    Frame([] {
        EXPECT_TRUE(GR_Frame_InBackBuffer());
        StateBlock_SetRenderState(1, 1);
        StateBlock_SetRenderState(9, 2);  // less: passes only against the clear's depth
        DisplayTest_DrawRect(0, 0, 20, 20, PackRGBA(0, 255, 0));
        GR_Batch_Flush();
        EXPECT_FALSE(GR_Frame_InBackBuffer());
        StateBlock_SetRenderState(1, 0);
        StateBlock_SetRenderState(4, 0);
    });
    EXPECT_EQ(ScreenPixel(5, 5), PackRGBA(0, 255, 0));
}

// While sleeps pace the frames, a frame that wrote no pixel of the back
// buffer is not presented again, unless the window was exposed meanwhile;
// a frame that writes one is.
TEST_F(FrameTest, UnchangedFrameIsShownAgainOnlyAfterAnExpose)
{
    Frame([] {});  // the first present shows the window; sleep pacing from here
    ASSERT_TRUE(g_GR_Window.pacing.vsyncTimingFailed || g_GR_Window.pacing.sleepTiming);
    ProcessMessages();
    auto presents = [](auto frame) {
        Gpu_ResetStats();
        frame();
        return Gpu_GetStats().presents;
    };
    auto empty = [] {
        ASSERT_TRUE(Start_Frame());
        ASSERT_TRUE(End_Frame(true));
    };
    EXPECT_EQ(presents(empty), 0u);
    EXPECT_EQ(presents([&] {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(SysWindow_Handle()));
        e.window.event = SDL_WINDOWEVENT_EXPOSED;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        ProcessMessages();
        empty();
    }), 1u);
    EXPECT_EQ(presents(empty), 0u);
    EXPECT_EQ(presents([&] { Frame([] {}); }), 1u);
    EXPECT_EQ(ScreenPixel(20, 4), PackRGBA(0, 0, 255));
}

TEST_F(FrameTest, PixelShaderReadingItsWindowPositionIsKnown)
{
    const char* reads = "#version 330 core\nout vec4 SV_Target0;\nvoid main() { SV_Target0 = vec4(gl_FragCoord.y); }\n";
    const char* plain = "#version 330 core\nout vec4 SV_Target0;\nvoid main() { SV_Target0 = vec4(1.0); }\n";
    for (const auto& [source, expected] : {std::pair{reads, true}, std::pair{plain, false}}) {
        GpuPixelShader* ps = nullptr;
        ASSERT_FALSE(Gpu_Failed(g_Render.device.gpu->CreatePixelShader(source, strlen(source), &ps)));
        EXPECT_EQ(ps->ReadsWindowY(), expected);
        ps->Release();
    }
}

}  // namespace
