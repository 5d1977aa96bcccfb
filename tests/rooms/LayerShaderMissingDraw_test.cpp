// A layer given a shader number that names no shader (layer_shader keeps any
// number) is drawn without it: the game goes on, the layer's sprite shows in
// the frame read back, and the console tells of it once, not once a frame.
#include <gtest/gtest.h>

#include <cstdint>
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

constexpr uint32_t kLayerShaderGreen = 0xFF00FF00u;  // opaque green as bytes red, green, blue, alpha

struct Audit22SceneLayerShaderMissing : RunnerRoomGameTest {
    Audit22SceneLayerShaderMissing() { projectName = "LayerShader"; }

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
    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

}  // namespace

TEST_F(Audit22SceneLayerShaderMissing, ALayerWhoseShaderNamesNoneIsDrawnWithoutIt)
{
    std::vector<SpriteBitmap> frames;
    frames.emplace_back(8, 8, kLayerShaderGreen);
    auto* sprite = new CSprite();
    sprite->SetBitmapFrames(std::move(frames), 0, 0);
    const int32_t spriteIndex = Sprite_Add(sprite);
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
