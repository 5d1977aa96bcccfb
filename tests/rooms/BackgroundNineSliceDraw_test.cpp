// Background and tile elements whose sprite has nine-slice drawing on are
// refused by the tiled and the part draw: the game goes on, the rest of the
// room is drawn, and the console tells of each once, not once a frame.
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
#include "render/Graphics_FreeTextures.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Bitmap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using namespace runnerroom;
using testval::Num;
using testval::Str;

constexpr uint32_t kNineSliceGreen = 0xFF00FF00u;  // opaque green as bytes red, green, blue, alpha

struct Audit22SceneBackgroundNineSlice : RunnerRoomGameTest {
    Audit22SceneBackgroundNineSlice() { projectName = "NineSliceBackground"; }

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
        frames.emplace_back(8, 8, kNineSliceGreen);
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

TEST_F(Audit22SceneBackgroundNineSlice, NineSliceBackgroundsAndTilesAreRefusedAndTheGameGoesOn)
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
