// A custom skeleton attachment made from a run-time sprite's frame, drawn and
// read back after that sprite is deleted or given new frames, when another
// sprite's texture may have taken the freed texture's id.
#include <gtest/gtest.h>

#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "../objects/Event_TestGame.h"
#include "../skeleton/SkeletonSprites.h"
#include "Builtins.h"
#include "TestValues.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_SkeletonRun.h"

using namespace objtest;

namespace {

// The renderer's test target, for a fixture of its own kind.
struct SprCheck15AttachmentGL : RenderTest {
    void TestBody() override {}
    using RenderTest::Read;
    using RenderTest::SetPixelProjection;
    using RenderTest::SetUp;
    using RenderTest::TearDown;
    using RenderTest::target;
    using RenderTest::W;
};

TPageEntry g_SprCheck15AttachmentPage{};

// One slot on the root showing nothing of its own.
const char kSprCheck15AttachmentJson[] = R"({"bones": [{"name": "root"}],
  "slots": [{"name": "s", "bone": "root"}], "skins": {"default": {}}})";

struct SprCheck15AttachmentSprite : GameTest {
    SprCheck15AttachmentGL gl;

    void SetUp() override
    {
        GameTest::SetUp();
        gl.SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"skel"}}));
        Sprite_InstallHooks();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        Skel_SetYDown(true);
        g_pSkeletonGameFps = [] { return 30.0; };
        g_Render.draw.cullingDisabled = true;
        g_ErrorSuppress = true;
    }
    void TearDown() override
    {
        g_Render.draw.cullingDisabled = false;
        g_ErrorSuppress = false;
        g_DrawCurrentInstance = nullptr;
        g_pSkeletonGameFps = nullptr;
        Function_Free();
        GameTest::TearDown();
        Sprite_Init();
        Skel_SetYDown(false);
        SkelAtlas_SetHooks(nullptr, nullptr);
        gl.TearDown();
    }
    static int32_t Plain(uint32_t colour)
    {
        auto* s = new CSprite();
        s->SetBitmapFrames({SpriteBitmap(4, 4, colour)}, 0, 0);
        return Sprite_Add(s);
    }
    double Call(const char* name, std::vector<RValue> args, CInstance* self)
    {
        RValue r = CallBuiltin(name, std::move(args), self, self);
        const double d = RValue_ToReal(&r);
        RValue_Release(&r);
        return d;
    }
    // The instance drawn into a cleared target: the pixel at (17, 17).
    uint32_t Drawn(CInstance* i)
    {
        gl.SetPixelProjection();
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        g_DrawCurrentInstance = i;
        Sprite_Data(i->m_spriteIndex)->Draw(0, 16, 16, 1, 1, 0, 0xFFFFFF, 1);
        g_DrawCurrentInstance = nullptr;
        GR_Batch_Flush();
        return gl.Read(gl.target)[size_t(17) * SprCheck15AttachmentGL::W + 17];
    }
};

// The attachment kept the texture id of the deleted (or reassigned) sprite's
// frame and drew whatever texture took that id next: here the green
// sprite's, made after it. It now draws nothing once the frame it was made
// from no longer has its texture, and draws as before while it does.
TEST_F(SprCheck15AttachmentSprite, AttachmentOfAGoneFrameDrawsNoOtherTexture)
{
    for (const bool deletes : {true, false}) {
        SCOPED_TRACE(deletes ? "sprite_delete" : "sprite_assign");
        const int32_t skel = SkelFixture_AddSprite(kSprCheck15AttachmentJson, &g_SprCheck15AttachmentPage);
        CInstance* i = Create(0, 16, 16);
        i->SetSpriteIndex(skel);
        ASSERT_NE(SkeletonRun_Get(i), nullptr);
        const int32_t red = Plain(RGBA(255, 0, 0));
        ASSERT_EQ(Call("skeleton_attachment_create",
                       {testval::Str("patch"), testval::Num(red), testval::Num(0), testval::Num(0), testval::Num(0),
                        testval::Num(1), testval::Num(1), testval::Num(0)},
                       i),
                  1);
        ASSERT_EQ(Call("skeleton_attachment_set", {testval::Str("s"), testval::Str("patch")}, i), 1);
        EXPECT_EQ(Drawn(i), RGBA(255, 0, 0));

        const int32_t blue = Plain(RGBA(0, 0, 255));
        if (deletes) {
            Call("sprite_delete", {testval::Num(red)}, i);
        } else {
            // The red sprite takes the blue one's frame: its own texture goes.
            Call("sprite_assign", {testval::Num(red), testval::Num(blue)}, i);
            ASSERT_TRUE(Sprite_Exists(red));
        }
        Plain(RGBA(0, 255, 0));
        const uint32_t after = Drawn(i);
        // Nothing, or the red sprite's frame as it is now (blue); never the
        // green sprite's texture.
        if (deletes) EXPECT_EQ(after, RGBA(0, 0, 0));
        else EXPECT_TRUE(after == RGBA(0, 0, 0) || after == RGBA(0, 0, 255)) << std::hex << after;
    }
}

}  // namespace
