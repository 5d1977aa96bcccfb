// Text drawn through the built-ins as game code calls them, read back from
// the target.
#include <string>
#include <vector>

#include "Builtins.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "render/Graphics_Batch.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

using testval::Bool;
using testval::Num;
using testval::Str;

constexpr int kCk36W = 64, kCk36H = 16;

class Ck36FontChecks : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        StartTextBuiltins(kCk36W, kCk36H);
    }
    void TearDown() override
    {
        StopTextBuiltins();
        RenderTest::TearDown();
    }
    // The target's pixels after a flush; the target is cleared for the next draw.
    std::vector<uint32_t> Ck36Frame()
    {
        GR_Batch_Flush();
        std::vector<uint32_t> p = Read(target);
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        return p;
    }
    // Row y of the pixels: '#' where red is above half, '.' elsewhere.
    static std::string Ck36Row(const std::vector<uint32_t>& p, int y)
    {
        std::string row;
        for (int x = 0; x < kCk36W; ++x) row += (p[size_t(y) * kCk36W + size_t(x)] & 0xFF) > 128 ? '#' : '.';
        return row;
    }
};

// A right-aligned line of a million glyphs drawn turned (by nothing, and by a
// hundredth of a degree) ends where a line of two glyphs does. Its glyphs
// advance 27 pixels each, so the line starts 27 million pixels to the left,
// where a float pen cannot hold an odd position: the pen drifted by hundreds
// of thousands of pixels and nothing of the line showed.
TEST_F(Ck36FontChecks, TurnedRightAlignedVeryLongLineEndsAtItsPlace)
{
    std::vector<SpriteBitmap> frames;
    frames.emplace_back(8, 8, RGBA(255, 255, 255));
    auto* sprite = new CSprite();
    sprite->SetBitmapFrames(std::move(frames), 0, 0);
    CallBuiltin("draw_set_font",
                {CallBuiltin("font_add_sprite_ext", {Num(Sprite_Add(sprite)), Str("A"), Bool(false), Num(19)})});
    ASSERT_EQ(CallBuiltinResult("string_width", {Str("AA")}), 54);
    CallBuiltin("draw_set_halign", {Num(2)});
    g_Render.draw.cullingDisabled = false;  // as a game draws
    struct Form {
        const char* name;
        double angle;
    };
    const RValue white = Num(0xFFFFFF);
    for (const Form form : {Form{"draw_text_transformed", 0}, Form{"draw_text_transformed_colour", 0},
                            Form{"draw_text_transformed", 0.01}}) {
        std::vector<uint32_t> drawn[2];
        for (int k = 0; k < 2; ++k) {
            const std::string line(k == 0 ? 2 : 1000000, 'A');
            if (std::string(form.name) == "draw_text_transformed")
                CallBuiltin(form.name, {Num(60), Num(4), Str(line.c_str()), Num(1), Num(1), Num(form.angle)});
            else
                CallBuiltin(form.name, {Num(60), Num(4), Str(line.c_str()), Num(1), Num(1), Num(form.angle), white,
                                        white, white, white, Num(1)});
            drawn[k] = Ck36Frame();
        }
        SCOPED_TRACE(testing::Message() << form.name << " at " << form.angle << " degrees");
        EXPECT_EQ(Ck36Row(drawn[0], 7), "......########...................########.......................");
        EXPECT_EQ(Ck36Row(drawn[1], 7), Ck36Row(drawn[0], 7));
    }
}

}  // namespace
