// Frames taken from a surface that is gone: sprite_create_from_surface still
// gives its new, empty sprite and sprite_add_from_surface leaves the sprite's
// frames as they were, and both name the missing surface on the error
// console instead of failing without a word.
#include <string>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "ConsoleCapture.h"
#include "core/Code_Variable.h"
#include "render/Graphics_Surface.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using Check22SprSV = ds_test::V;

// Runs both capture built-ins against surface ids that are missing and one that is live, and
// checks the frame count and the exact error text after each call. SetUp makes the built-ins
// callable and lets error lines through, because the test compares that text. One sprite made from
// the live surface is kept through all cases, so its frame count carries over from case to case.
class Check22Spr_SurfaceCapture : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        if (Function_FindBuiltin("sprite_create_from_surface") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        Sprite_Init();
    }
    void TearDown() override
    {
        Sprite_Init();
        RenderTest::TearDown();
    }
};

TEST_F(Check22Spr_SurfaceCapture, AMissingSurfaceIsNamedOnTheErrorConsole)
{
    const int32_t live = Surface_Create(8, 8, -1, 6);
    ASSERT_GE(live, 0);
    // Made while the first surface still exists, so the two ids differ and freeing this one leaves
    // the other usable.
    const int32_t freed = Surface_Create(8, 8, -1, 6);
    ASSERT_GE(freed, 0);
    Surface_Free(freed, true);
    Check22SprSV base = ds_test::Call("sprite_create_from_surface", {live, 0, 0, 4, 4, 0, 0, 0, 0});
    ASSERT_EQ(Sprite_Data(int32_t(base.Num()))->m_frameCount, 1);

    struct Case {
        int32_t surface;
        bool gone;
    };
    // The live surface comes last: the kept sprite must stay at 1 frame through three missing ids
    // and then reach 2.
    const Case cases[] = {{freed, true}, {live + 1000, true}, {-1, true}, {live, false}};
    int32_t frames = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE("surface " + std::to_string(c.surface));
        const std::string gone = " surface " + std::to_string(c.surface) + " does not exist\n";
        {
            // A fresh capture for each call, so the text compared below holds that call's output
            // alone.
            ConsoleCapture consoles;
            Check22SprSV made = ds_test::Call("sprite_create_from_surface", {c.surface, 0, 0, 4, 4, 0, 0, 0, 0});
            ASSERT_EQ(made.Kind(), VALUE_NUMBER);
            const CSprite* s = Sprite_Data(int32_t(made.Num()));
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->m_frameCount, c.gone ? 0 : 1);
            // For id -1 the whole text is "sprite_create_from_surface: surface -1 does not exist"
            // and a line break; a live surface must print nothing.
            EXPECT_EQ(std::string(consoles.error.Text()), c.gone ? "sprite_create_from_surface:" + gone : "");
        }
        {
            ConsoleCapture consoles;
            ds_test::Call("sprite_add_from_surface", {base, c.surface, 0, 0, 4, 4, 0, 0});
            if (!c.gone) ++frames;
            EXPECT_EQ(Sprite_Data(int32_t(base.Num()))->m_frameCount, frames);
            EXPECT_EQ(std::string(consoles.error.Text()), c.gone ? "sprite_add_from_surface:" + gone : "");
        }
    }
    Surface_Free(live, true);
}

}  // namespace
