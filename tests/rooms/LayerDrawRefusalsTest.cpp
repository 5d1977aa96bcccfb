// Layer elements and layers the room draw cannot draw as set: a layer whose
// shader number names no shader (layer_shader keeps any number) is drawn
// without it, and background and tile elements whose sprite has nine-slice
// drawing on (refused by the tiled and the part draw) draw nothing. Either
// way the game goes on, the rest of the room is drawn in the frame read back,
// and the console tells of each once, not once a frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "ScreenPixel.h"
#include "TestValues.h"
#include "core/Error.h"
#include "core/Room_Switch.h"
#include "objects/Room.h"
#include "render/Graphics_FreeTextures.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Bitmap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using namespace runnerroom;
using testval::Num;
using testval::Str;

constexpr uint32_t kSpriteGreen = 0xFF00FF00u;  // opaque green as bytes red, green, blue, alpha

struct Check22SceneLayerDrawRefusals : RunnerRoomGameTest {
    Check22SceneLayerDrawRefusals() { projectName = "LayerDrawRefusals"; }

    void SetUp() override
    {
        if (g_Render.textures.count > 0) GR_Texture_FreeAll();
        RunnerRoomGameTest::SetUp();
        if (HasFatalFailure()) return;
        Step(2);  // the application surface is made
    }
    static double Real(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = r.val;
        RValue_Release(&r);
        return v;
    }
    static int32_t Sprite(bool nineSlice)
    {
        std::vector<SpriteBitmap> frames;
        frames.emplace_back(8, 8, kSpriteGreen);
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(frames), 0, 0);
        if (nineSlice) {
            auto data = std::make_shared<CNineSliceData>();
            data->left = data->top = data->right = data->bottom = 2;
            data->enabled = true;
            s->SetNineSlice(data);
        }
        return Sprite_Add(s);
    }
    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

}  // namespace

TEST_F(Check22SceneLayerDrawRefusals, NineSliceBackgroundsAndTilesAreRefusedAndTheGameGoesOn)
{
    const int32_t sliced = Sprite(true), plain = Sprite(false);
    ASSERT_GE(sliced, 0);
    ASSERT_GE(plain, 0);
    // The sliced background on a deeper layer, a plain sprite on a nearer one.
    const double back = Real("layer_create", {Num(200), Str("Sliced")});
    const double background = Real("layer_background_create", {Num(back), Num(sliced)});
    ASSERT_GE(background, 0);
    ASSERT_GE(Real("layer_tile_create", {Num(back), Num(40), Num(40), Num(sliced), Num(0), Num(0), Num(8), Num(8)}), 0);
    const double front = Real("layer_create", {Num(100), Str("Plain")});
    ASSERT_GE(Real("layer_sprite_create", {Num(front), Num(20), Num(20), Num(plain)}), 0);
    Step(5);
    EXPECT_FALSE(g_ErrorAbortRequested) << consoles.release.Text();
    EXPECT_NE(g_RoomSwitchCode, ROOM_SWITCH_ABORT);
    EXPECT_EQ(ScreenPixelAt(24, 24), 0x00FF00u);
    EXPECT_EQ(ScreenPixelAt(4, 4), kRoomColour);  // the refused background draws nothing
    EXPECT_EQ(ScreenPixelAt(44, 44), kRoomColour);  // nor the refused tile
    EXPECT_EQ(Count(consoles.error.Text(), "nine-slice"), 2u) << consoles.error.Text();
}

TEST_F(Check22SceneLayerDrawRefusals, ALayerWhoseShaderNamesNoneIsDrawnWithoutIt)
{
    const int32_t spriteIndex = Sprite(false);
    ASSERT_GE(spriteIndex, 0);

    const struct {
        const char* name;
        double shader;
        int32_t x;  // where the layer's sprite stands
    } cases[] = {{"past the table", 99, 10}, {"negative", -5, 30}, {"huge", 3e9, 50}};
    for (const auto& c : cases) {
        const double layer = Real("layer_create", {Num(100), Str(c.name)});
        ASSERT_GE(Real("layer_sprite_create", {Num(layer), Num(c.x), Num(10), Num(spriteIndex)}), 0) << c.name;
        Real("layer_shader", {Num(layer), Num(c.shader)});
    }
    Step(5);
    EXPECT_FALSE(g_ErrorAbortRequested) << consoles.release.Text();
    EXPECT_NE(g_RoomSwitchCode, ROOM_SWITCH_ABORT);
    for (const auto& c : cases) {
        EXPECT_EQ(ScreenPixelAt(c.x + 4, 14), 0x00FF00u) << c.name;
        EXPECT_EQ(ScreenPixelAt(c.x + 12, 14), kRoomColour) << c.name;
    }
    const std::string errors = consoles.error.Text();
    EXPECT_EQ(Count(errors, "does not exist"), 3u) << errors;
    EXPECT_EQ(Count(consoles.release.Text(), "Illegal shader handle"), 0u) << consoles.release.Text();
}
