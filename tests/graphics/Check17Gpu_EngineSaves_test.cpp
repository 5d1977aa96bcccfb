// The engine's own drawing at a GPU state stack that game code has filled:
// a spriteless background, the application surface shown with its states, a
// sequence clip mask and the virtual keys each save and restore the render
// states around their work without taking a set of the game's stack. The
// game gets every set it pushed back, in order, and sees the full-stack
// message only for a push of its own. A single-layer filter's pass, which
// game drawing runs inside, leaves the game its whole stack meanwhile.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BuiltinCalls.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "GraphicsTestEnv.h"
#include "LayerEdgeTest.h"
#include "TestValues.h"
#include "animation/Sequence.h"
#include "animation/Sequence_Draw.h"
#include "animation/Sequence_Instance.h"
#include "core/Code_Variable.h"
#include "core/Error.h"
#include "data/Header.h"
#include "input/IO_VirtualKeys.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_Surface.h"
#include "rooms/Layer.h"
#include "scene/Draw_Layers.h"
#include "scene/Graphics_Effects.h"
#include "scene/Graphics_RoomDraw.h"
#include "window/Graphics_Display.h"

namespace {

using builtincalls::Real;
using testval::Num;

class Check17GpuEngineSavesTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // Reports go to the consoles only without the game's variable names.
        if (Code_Variable_NameMapExists()) Code_Variable_Free();
        m_version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        if (Function_FindBuiltin("gpu_set_blendmode") < 0) EnterBuiltinArea(BUILTIN_AREA_3D);
        g_RenderStateManager.InitDefaults();
        GR_RenderState_InstallHooks();
        Sequence_FreeAll();
        SequenceInstance_FreeAll();
        g_ErrorAbortRequested = false;
    }
    void TearDown() override
    {
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        IO_FreeVirtualKeys();
        g_RenderStateManager.InitDefaults();
        g_RenderStateManager.stackDepth = 0;
        g_ErrorAbortRequested = false;
        g_GameHeader.version2 = m_version2;
        RenderTest::TearDown();
    }
    static void Call(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    ConsoleCapture capture;
    bool m_version2 = false;
};

void Check17GpuDrawBackgroundFill()
{
    CLayer layer;
    CLayerBackgroundData data;
    data.blend = 0xFF0000FF;
    CLayerBackgroundElement element;
    element.m_data = &data;
    DrawRegion region;
    region.right = 32;
    region.bottom = 32;
    Layer_DrawBackground(region, &layer, &element);
    element.m_data = nullptr;
}

void Check17GpuDrawAppSurface()
{
    const int32_t id = Surface_Create(8, 8, -1, 6);
    AppSurface_DrawToScreen(id, 0, 0, 32, 32, false, true);
    Surface_Free(id, false);
}

void Check17GpuDrawClipMask()
{
    CSequence* s = Sequence_Create();
    s->length = 100;
    s->playbackSpeed = 1;
    s->playbackSpeedType = 1;
    s->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_CLIPMASK));
    CSequenceTrack& clip = *s->tracks.back();
    clip.tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_CLIPMASK_MASK));
    clip.tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_CLIPMASK_SUBJECT));
    CSequenceInstance* inst = SequenceInstance_Create();
    inst->sequenceIndex = s->index;
    CLayerSequenceElement e;
    e.m_sequence = s->index;
    e.m_instanceId = inst->index;
    e.m_dirty = 0x4000000;
    Sequence_DrawElement(nullptr, &e);
    GR_Batch_Flush();
}

void Check17GpuDrawVirtualKeys()
{
    IO_CreateVirtualKeys();
    IOVirtualKey* k = IO_GetVirtualKey(0);
    k->flags = IO_VIRTUAL_KEY_IN_USE | IO_VIRTUAL_KEY_SHOWN;
    k->right = 8;
    k->bottom = 8;
    IO_DrawVirtualKeys();
    GR_Batch_Flush();
    IO_FreeVirtualKeys();
}

// Level n of the game's stack holds alpha test reference n + 1 and cull mode
// n mod 3; the current set is reference 200, cull mode 2 while the engine
// draws. With 32 pushes the last one reports and replaces the top set.
TEST_F(Check17GpuEngineSavesTest, EngineDrawingAtAFullStackKeepsEveryGameSet)
{
    struct Path {
        const char* what;
        std::function<void()> draw;
    };
    const Path paths[] = {
        {"spriteless background", Check17GpuDrawBackgroundFill},
        {"application surface", Check17GpuDrawAppSurface},
        {"sequence clip mask", Check17GpuDrawClipMask},
        {"virtual keys", Check17GpuDrawVirtualKeys},
    };
    const std::string full = "GPU state stack has run out of space\n";
    for (const Path& path : paths) {
        for (const int pushes : {31, 32}) {
            SCOPED_TRACE(std::string(path.what) + ", " + std::to_string(pushes) + " pushes");
            g_RenderStateManager.InitDefaults();
            g_RenderStateManager.stackDepth = 0;
            for (int n = 0; n < pushes; ++n) {
                Call("gpu_set_alphatestref", {Num(n + 1)});
                Call("gpu_set_cullmode", {Num(n % 3)});
                Call("gpu_push_state");
            }
            EXPECT_EQ(capture.error.m_text, pushes > 31 ? full : "");
            capture.error.m_text.clear();
            Call("gpu_set_alphatestref", {Num(200)});
            Call("gpu_set_cullmode", {Num(2)});
            path.draw();
            EXPECT_EQ(capture.error.m_text, "");
            EXPECT_EQ(Real("gpu_get_alphatestref"), 200);
            EXPECT_EQ(Real("gpu_get_cullmode"), 2);
            // Pops bring back the sets pushed last first (reference, cull
            // mode); a 32nd push took the place of the 31st.
            std::vector<std::pair<int, int>> popped, pushed;
            for (int n = 30; n >= 0; --n) {
                const int level = n == 30 ? pushes - 1 : n;
                pushed.emplace_back(level + 1, level % 3);
                Call("gpu_pop_state");
                popped.emplace_back(int(Real("gpu_get_alphatestref")), int(Real("gpu_get_cullmode")));
            }
            EXPECT_EQ(popped, pushed);
            EXPECT_EQ(capture.error.m_text, "");
            EXPECT_EQ(g_RenderStateManager.stackDepth, 0);
            capture.error.m_text.clear();
        }
    }
}

class Check17GpuFilterPassTest : public layeredge::FilterEdgeTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartFilterGame({objtest::ObjectDef{"base"}}, "_filter_check17gpu"));
        EnterBuiltinArea(BUILTIN_AREA_3D);
        m_depth = g_RenderStateManager.stackDepth;
        g_RenderStateManager.stackDepth = 0;
    }
    void TearDown() override
    {
        g_RenderStateManager.stackDepth = m_depth;
        FilterEdgeTest::TearDown();
    }
    int32_t m_depth = 0;
};

// 30 sets pushed before the layer; its Draw event pushes a 31st and pops it
// again inside the filter's pass. Every pop finds its set and nothing reports.
TEST_F(Check17GpuFilterPassTest, AFilterPassLeavesTheGameItsWholeStack)
{
    CLayer* layer = Layer_Create(room, 100, "front");
    ASSERT_NE(layer, nullptr);
    RValue fx = NewSingleLayerFilter("_filter_check17gpu");
    ASSERT_NE(Effect_GetInstanceArg(&fx), nullptr);
    CallBuiltin("layer_set_fx", {testval::Str("front"), fx});
    ASSERT_TRUE(Start_Frame());
    const int32_t surface = Surface_Create(16, 16, -1, 6);
    ASSERT_TRUE(Surface_SetTarget(0, surface));
    auto call = [](const char* name, std::vector<RValue> args = {}) {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    };
    for (int n = 0; n < 30; ++n) {
        call("gpu_set_alphatestref", {Num(n + 1)});
        call("gpu_push_state");
    }
    call("gpu_set_alphatestref", {Num(100)});
    capture.error.m_text.clear();
    Layer_RunEffectMethod(layer, "layer_begin", 8, 0);
    call("gpu_set_alphatestref", {Num(31)});
    call("gpu_push_state");
    call("gpu_set_alphatestref", {Num(150)});
    DisplayTest_DrawRect(0, 0, 8, 8, PackRGBA(0, 255, 0));
    call("gpu_pop_state");
    EXPECT_EQ(Real("gpu_get_alphatestref"), 31);
    Layer_RunEffectMethod(layer, "layer_end", 8, 0);
    EXPECT_EQ(Surface_GetTarget(), surface);
    EXPECT_EQ(Real("gpu_get_alphatestref"), 100);
    std::vector<int> popped, pushed;
    for (int n = 29; n >= 0; --n) {
        pushed.push_back(n + 1);
        call("gpu_pop_state");
        popped.push_back(int(Real("gpu_get_alphatestref")));
    }
    EXPECT_EQ(popped, pushed);
    EXPECT_EQ(capture.error.m_text, "");
    FinishAndRead(surface);
    RValue_Release(&fx);
}

// Passes left open (a layer's begin without its end, twenty frames running)
// leave no engine save behind at the next frame: a pass after them saves and
// restores its states without a full-stack report.
TEST_F(Check17GpuFilterPassTest, PassesLeftOpenHoldNoEngineSaveIntoTheNextFrame)
{
    CLayer* layer = Layer_Create(room, 100, "front");
    ASSERT_NE(layer, nullptr);
    RValue fx = NewSingleLayerFilter("_filter_check17gpu");
    CallBuiltin("layer_set_fx", {testval::Str("front"), fx});
    const int32_t surface = Surface_Create(16, 16, -1, 6);
    for (int frame = 0; frame < 20; ++frame) {
        ASSERT_TRUE(Start_Frame());
        ASSERT_TRUE(Surface_SetTarget(0, surface));
        Layer_RunEffectMethod(layer, "layer_begin", 8, 0);
        GR_Batch_Flush();
        while (Surface_GetTarget() >= 0) Surface_ResetTarget();
        Effects_CallLayerMethod("room_end", nullptr, false);
        End_Frame(false);
    }
    capture.error.m_text.clear();
    ASSERT_TRUE(Start_Frame());
    EXPECT_EQ(g_RenderStateManager.engineDepth, 0);
    ASSERT_TRUE(Surface_SetTarget(0, surface));
    Layer_RunEffectMethod(layer, "layer_begin", 8, 0);
    Layer_RunEffectMethod(layer, "layer_end", 8, 0);
    EXPECT_EQ(g_RenderStateManager.engineDepth, 0);
    EXPECT_EQ(capture.error.m_text.find("run out of space"), std::string::npos) << capture.error.m_text;
    FinishAndRead(surface);
    RValue_Release(&fx);
}

}  // namespace
