// Single-layer filters whose layers' own drawing keeps changing them: each
// painter's Draw event takes filters off layers, puts them on others, turns
// them on and off, switches them between single-layer and whole-target,
// destroys, makes and moves layers and collects. After every room draw the
// target and the render-state stack are as they were before it; when the
// churn is over no temporary surface is left held, and a fresh layer with a
// filter still shows its painter's square through it (pixels read back).
#include "../LayerEdgeTest.h"
#include "core/GC.h"
#include "render/Graphics_RenderState.h"

namespace filter_layer_churn_test {

using testval::Num;
using testval::Str;

// A fixed sequence of choices, the same every run.
uint32_t g_choice = 0;
uint32_t NextChoice()
{
    g_choice = g_choice * 1103515245u + 12345u;
    return g_choice >> 8;
}

constexpr int32_t kFilters = 3;
RValue g_filters[kFilters];
const char* const kLayerNames[] = {"a", "b", "c", "d"};
constexpr uint32_t kLayerCount = 4;

void ChangeSomething()
{
    const char* layer = kLayerNames[NextChoice() % kLayerCount];
    RValue none;
    RValue_InitUndefined(&none);
    switch (NextChoice() % 8) {
    case 0: none = CallBuiltin("layer_clear_fx", {Str(layer)}); break;
    case 1: none = CallBuiltin("layer_set_fx", {Str(layer), g_filters[NextChoice() % kFilters]}); break;
    case 2:
        none = CallBuiltin("fx_set_single_layer", {g_filters[NextChoice() % kFilters], testval::Bool(NextChoice() % 2)});
        break;
    case 3: none = CallBuiltin("layer_destroy", {Str(layer)}); break;
    case 4: none = CallBuiltin("layer_create", {Num(double(NextChoice() % 4) * 10), Str(layer)}); break;
    case 5: none = CallBuiltin("layer_enable_fx", {Str(layer), testval::Bool(NextChoice() % 2)}); break;
    case 6: none = CallBuiltin("layer_depth", {Str(layer), Num(double(NextChoice() % 4) * 10)}); break;
    default: GC_Collect(); break;
    }
    RValue_Release(&none);
}

// The painter's Draw event: a green 4 x 4 square at its position, then up to
// two changes.
void PaintAndChange(CInstance* self, CInstance*)
{
    DisplayTest_DrawRect(self->m_x, self->m_y, self->m_x + 4, self->m_y + 4, PackRGBA(0, 255, 0));
    for (uint32_t k = NextChoice() % 3; k > 0; --k) ChangeSomething();
}

bool g_paintOnly = false;
void Paint(CInstance* self, CInstance* other)
{
    if (g_paintOnly) DisplayTest_DrawRect(self->m_x, self->m_y, self->m_x + 4, self->m_y + 4, PackRGBA(0, 255, 0));
    else PaintAndChange(self, other);
}

class Check26Fx_FilterLayerChurn : public layeredge::FilterEdgeTest {
protected:
    void SetUp() override
    {
        using objtest::EventDef;
        g_choice = 12345;
        g_paintOnly = false;
        StartFilterGame({objtest::ObjectDef{"painter", -1, {EventDef{8, 0, Paint}}}}, "_filter_churn");
    }
    void TearDown() override
    {
        for (RValue& f : g_filters) {
            if (KindOf(&f) == VALUE_STRUCT && f.pObj) GC_RemoveRoot(f.pObj);
            RValue_Release(&f);
            RValue_InitUndefined(&f);
        }
        FilterEdgeTest::TearDown();
    }
};

TEST_F(Check26Fx_FilterLayerChurn, DrawingThatChangesItsFiltersLeavesNothingBehind)
{
    ASSERT_TRUE(Start_Frame());
    const int32_t surface = Surface_Create(16, 16, -1, 6);
    ASSERT_GE(surface, 0);
    const DrawRegion region{0, 0, 16, 16};
    for (RValue& f : g_filters) {
        f = CallBuiltin("fx_create", {Str("_filter_churn")});
        ASSERT_NE(Effect_GetInstanceArg(&f), nullptr) << capture.error.m_text;
        GC_AddRoot(f.pObj);  // held as a game's variable would hold it
    }
    for (int32_t round = 0; round < 400; ++round) {
        for (const char* name : kLayerNames) {
            if (Room_FindLayerByName(room, name) != nullptr) continue;
            CLayer* layer = Layer_Create(room, int32_t(NextChoice() % 4) * 10, name);
            ASSERT_NE(layer, nullptr);
            if (NextChoice() % 2) AddPainter(float(NextChoice() % 12), float(NextChoice() % 12), layer);
        }
        ChangeSomething();
        Effects_StepLayers(room);
        ASSERT_TRUE(Surface_SetTarget(0, surface));
        const int32_t depthBefore = g_RenderStateManager.stackDepth;
        Room_DrawLayers(region);
        ASSERT_EQ(Surface_GetTarget(), surface) << "round " << round;
        ASSERT_EQ(g_RenderStateManager.stackDepth, depthBefore) << "round " << round;
        Surface_ResetTarget();
        if (round % 50 == 49) {
            GR_D3D_FrameEnd();
            ASSERT_TRUE(Start_Frame());
        }
    }
    for (const char* name : kLayerNames) CallBuiltin("layer_destroy", {Str(name)});
    GC_Collect();
    // Every pass gave its temporary surface back: three steps free them all.
    for (int32_t k = 0; k < 3; ++k) Effects_StepLayers(room);
    EXPECT_EQ(EffectsManager_PoolSize(), 0);

    // A fresh filtered layer still inverts what its painter draws.
    g_paintOnly = true;
    CLayer* last = Layer_Create(room, 0, "last");
    ASSERT_NE(last, nullptr);
    ASSERT_NE(AddPainter(0, 0, last), nullptr);
    RValue fx = NewSingleLayerFilter("_filter_churn");
    CallBuiltin("layer_set_fx", {Str("last"), fx});
    Effects_StepLayers(room);
    ASSERT_TRUE(Surface_SetTarget(0, surface));
    GR_Clear(PackRGBA(255, 0, 0), 1.0f, 3);
    Room_DrawLayers(region);
    const std::vector<uint32_t> p = FinishAndRead(surface);
    ASSERT_EQ(p.size(), 256u);
    EXPECT_EQ(p[1 * 16 + 1], PackRGBA(255, 0, 255)) << std::hex << p[1 * 16 + 1];
    EXPECT_EQ(p[12 * 16 + 12], PackRGBA(255, 0, 0)) << std::hex << p[12 * 16 + 12];
    RValue_Release(&fx);
    GR_D3D_FrameEnd();
    Surface_Free(surface, true);
}

}  // namespace filter_layer_churn_test
