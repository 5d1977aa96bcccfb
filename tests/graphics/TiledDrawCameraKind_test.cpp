// draw_sprite_tiled_ext under the camera applied last, read back from a
// surface: with version-2 data a perspective camera has no view rectangle on
// the drawing plane to tile over, so the sprite is drawn once; a 2D camera,
// or version-1 data (no cameras to judge by), tiles it over the whole target.
// A target change puts a plain 2D view on the new target, and its reset
// gives back the active camera's kind.
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "LayerDrawTest.h"
#include "core/Builtin_Names.h"
#include "render/Graphics_MatrixMath.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_TextureTable.h"
#include "scene/Graphics_Camera.h"

using namespace drawtest;
using testval::Num;

namespace {

constexpr int32_t kSpriteSide = 4;
constexpr float kDrawAt = 8;
constexpr uint32_t kClear = RGBA(0, 0, 0);
constexpr uint32_t kSpriteColour = RGBA(230, 40, 90);

class Check28Tile3D_TiledDrawCamera : public LayerDrawTest {
protected:
    void SetUp() override
    {
        LayerDrawTest::SetUp();
        StartGame({});
        EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        Function_AddNames(g_CameraBuiltinNames, g_CameraBuiltinNameCount);
        g_CameraManager.Clear();
        g_CameraManager.searchStart = 0;
        TestStates_SetSampler(0, 0, 0);
        TestStates_SetSampler(0, 1, 0);
        Draw_SetAlpha(1);
        sprite = MakeSprite(kSpriteSide, kSpriteSide, {kSpriteColour});
    }
    void TearDown() override
    {
        Surface_PopAll();
        Surface_FreeAll();
        g_CameraManager.Clear();
        g_GameHeader.version2 = true;
        LayerDrawTest::TearDown();
    }
    // A camera over the target's area (0, 0, W, H); a perspective one looks
    // at the plane z = 0 from a distance that shows exactly that area, the
    // right way up.
    static int32_t MakeCamera(bool perspective)
    {
        const int32_t id = int32_t(CallBuiltin("camera_create_view", {Num(0), Num(0), Num(W), Num(H)}).val);
        if (perspective) {
            float view[16], projection[16];
            const float eye[3] = {W / 2.0f, H / 2.0f, -float(W)}, at[3] = {W / 2.0f, H / 2.0f, 0}, up[3] = {0, 1, 0};
            Matrix_BuildLookAt(view, eye, at, up);
            Matrix_BuildPerspective(projection, 1.0f, float(H) / float(W), 1.0f, 32000.0f);
            CallBuiltin("camera_set_view_mat", {Num(id), builtincalls::NumArray(std::vector<double>(view, view + 16))});
            CallBuiltin("camera_set_proj_mat",
                        {Num(id), builtincalls::NumArray(std::vector<double>(projection, projection + 16))});
        }
        return id;
    }
    int32_t NewSurface()
    {
        const int32_t id = int32_t(CallBuiltin("surface_create", {Num(W), Num(H)}).val);
        EXPECT_GE(id, 0);
        return id;
    }
    void DrawTiled()
    {
        CallBuiltin("draw_sprite_tiled_ext", {Num(sprite), Num(0), Num(kDrawAt), Num(kDrawAt), Num(1), Num(1),
                                              Num(0xFFFFFF), Num(1)});
    }
    // What the surface shows: "once" when exactly the sprite's square at the
    // drawn position is coloured, "tiled" when every pixel is, else a count.
    std::string Coverage(int32_t surface)
    {
        GR_Batch_Flush();
        const CTexture* t = GR_Texture_GetLoaded(Surface_GetTextureId(surface));
        const std::vector<uint32_t> p = Read(t ? t->texture : nullptr);
        if (p.size() != size_t(W) * H) return "no pixels";
        int32_t drawn = 0, inSquare = 0;
        for (int32_t j = 0; j < H; ++j)
            for (int32_t i = 0; i < W; ++i) {
                if (At(p, i, j) != kSpriteColour) continue;
                ++drawn;
                if (i >= kDrawAt && i < kDrawAt + kSpriteSide && j >= kDrawAt && j < kDrawAt + kSpriteSide) ++inSquare;
            }
        if (drawn == W * H) return "tiled";
        if (drawn == kSpriteSide * kSpriteSide && inSquare == drawn) return "once";
        return std::to_string(drawn) + " pixels (" + std::to_string(inSquare) + " in the sprite's square)";
    }
    int32_t sprite = -1;
};

// The camera applied on the target decides, with version-2 data only.
TEST_F(Check28Tile3D_TiledDrawCamera, PerspectiveCameraDrawsOnceWithVersion2Data)
{
    const struct {
        const char* what;
        bool version2, perspective;
        const char* want;
    } cases[] = {
        {"version 2, perspective camera", true, true, "once"},
        {"version 2, 2D camera", true, false, "tiled"},
        {"version 1, perspective camera", false, true, "tiled"},
        {"version 1, 2D camera", false, false, "tiled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_GameHeader.version2 = c.version2;
        const int32_t surface = NewSurface();
        ASSERT_EQ(CallBuiltin("surface_set_target", {Num(surface)}).val, 1);
        CallBuiltin("draw_clear_alpha", {Num(0), Num(1)});
        const int32_t camera = MakeCamera(c.perspective);
        CallBuiltin("camera_apply", {Num(camera)});
        DrawTiled();
        EXPECT_EQ(Coverage(surface), c.want);
        EXPECT_EQ(CallBuiltin("surface_reset_target", {}).val, 1);
        CallBuiltin("camera_destroy", {Num(camera)});
        CallBuiltin("surface_free", {Num(surface)});
    }
}

// A perspective camera active while a second target is set: the new target
// gets the default camera's 2D view and tiles; its reset applies the active
// camera again, and the draw is once more a single one.
TEST_F(Check28Tile3D_TiledDrawCamera, TargetChangeAndResetFollowTheCameraKind)
{
    const int32_t outer = NewSurface(), inner = NewSurface();
    const int32_t camera = MakeCamera(true);
    ASSERT_EQ(CallBuiltin("surface_set_target", {Num(outer)}).val, 1);
    CallBuiltin("draw_clear_alpha", {Num(0), Num(1)});
    g_CameraManager.SetActiveCamera(camera);  // as the room draw makes a view's camera active
    CallBuiltin("camera_apply", {Num(camera)});

    ASSERT_EQ(CallBuiltin("surface_set_target", {Num(inner)}).val, 1);
    CallBuiltin("draw_clear_alpha", {Num(0), Num(1)});
    DrawTiled();
    EXPECT_EQ(Coverage(inner), "tiled");
    EXPECT_EQ(CallBuiltin("surface_reset_target", {}).val, 1);

    DrawTiled();
    EXPECT_EQ(Coverage(outer), "once");
    EXPECT_EQ(CallBuiltin("surface_reset_target", {}).val, 1);
}

}  // namespace
