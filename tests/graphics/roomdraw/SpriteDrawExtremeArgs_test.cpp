// The sprite draws through the built-in table with arguments a game can pass
// that no sprite can take as they are: not-a-number, infinities and values
// past the int range, in every position, and an instance whose frame is one.
// Each draw ends without an undefined conversion and the target stays usable.
#include <cmath>
#include <limits>
#include <vector>

#include "Builtins.h"
#include "../GraphicsTestEnv.h"
#include "TestValues.h"
#include "core/Error.h"
#include "objects/Instance.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Bitmap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"

namespace {

using testval::Num;

// Feeds values out of range to the sprite built-ins and then checks that an ordinary draw still
// works. The fixture supplies a cleared black target and a white two-frame sprite. The test puts
// one odd value at a time into otherwise plain arguments, under several instance frames, and
// finally reads back one pixel.
class Check26RoomDraw_SpriteArgs : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // The built-ins are registered only if an earlier test has not done so, and TearDown
        // leaves them in place.
        if (Function_FindBuiltin("draw_set_colour") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        Sprite_Init();
        // With culling on, the odd positions go through the culling test too.
        g_Render.draw.cullingDisabled = false;
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
    }
    void TearDown() override
    {
        Sprite_Init();
        // The test deletes the instance it draws with, so this pointer must not outlive it.
        g_DrawCurrentInstance = nullptr;
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        RenderTest::TearDown();
    }
    static int32_t MakeSprite()
    {
        std::vector<SpriteBitmap> bitmaps;
        for (int f = 0; f < 2; ++f) bitmaps.emplace_back(4, 4, RGBA(255, 255, 255));
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(bitmaps), 0, 0);
        return Sprite_Add(s);
    }
};

TEST_F(Check26RoomDraw_SpriteArgs, EveryDrawTakesValuesNoSpriteCanUse)
{
    const int32_t spr = MakeSprite();
    const double kNaN = std::numeric_limits<double>::quiet_NaN(), kInf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        int argc;
    } draws[] = {{"draw_sprite", 4},          {"draw_sprite_ext", 9},           {"draw_sprite_general", 16},
                 {"draw_sprite_part", 8},     {"draw_sprite_part_ext", 12},     {"draw_sprite_pos", 11},
                 {"draw_sprite_stretched", 6}, {"draw_sprite_stretched_ext", 8}};
    auto* inst = new CInstance(0, 0, 1, -1, false);
    // 3e38 still fits a float but is far past the int range.
    for (const float frame : {0.0f, std::numeric_limits<float>::quiet_NaN(), 3e38f, -3e38f}) {
        inst->m_imageIndex = frame;
        for (const auto& d : draws)
            for (const double odd : {kNaN, kInf, -kInf, 3e9, -3e9, 1e30})
                for (int at = 1; at < d.argc; ++at) {
                    SCOPED_TRACE(testing::Message() << d.name << " argument " << at << " = " << odd);
                    std::vector<RValue> args;
                    // For draw_sprite with at = 2 the arguments are the sprite, 2, the odd value,
                    // 2.
                    for (int k = 0; k < d.argc; ++k) args.push_back(Num(k == 0 ? double(spr) : k == at ? odd : 2.0));
                    CallBuiltin(d.name, args, inst);
                }
        inst->m_spriteIndex = spr;
        CallBuiltin("draw_self", {}, inst);
    }
    delete inst;
    // Clearing again removes whatever the odd draws left, so the white pixel can only come from
    // the next draw.
    GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
    CallBuiltin("draw_sprite", {Num(double(spr)), Num(0.0), Num(1.0), Num(1.0)});
    const std::vector<uint32_t> p = Read(target);
    // The 4 by 4 sprite drawn at (1, 1) covers 1 to 4 both ways, so (2, 2) is inside it.
    EXPECT_EQ(p[size_t(2) * W + 2], RGBA(255, 255, 255));
}

}  // namespace
