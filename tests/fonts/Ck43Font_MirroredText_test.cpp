// Text mirrored by a negative scale, read back from the target: the built-in
// font of older data files enlarges each glyph's quad by its edge pad, and a
// mirrored quad must be enlarged outwards as well, so that the mirrored text
// is the exact mirror image of the text drawn unmirrored, unturned or turned
// by a hair.
#include <cstdint>
#include <string>
#include <vector>

#include "Builtins.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "data/Header.h"
#include "render/Graphics_Batch.h"
#include "render/Render_State.h"
#include "text/Font_Class.h"
#include "text/Graphics_Text.h"

namespace Ck43FontMirroredText {

using testval::Num;
using testval::Str;

constexpr int kW = 200, kH = 64;
constexpr double kX = 100, kY = 32;  // the mirrors' axes: pixel c goes to 2 kX - 1 - c

class Ck43FontMirroredText : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        version2Was = g_GameHeader.version2;
        g_GameHeader.version2 = false;  // the debug font, whose quads have an edge pad
        StartTextBuiltins(kW, kH);
        Text_SetFont(-1);
    }
    void TearDown() override
    {
        StopTextBuiltins();
        g_GameHeader.version2 = version2Was;
        RenderTest::TearDown();
    }
    // The target's red channel after text is drawn at (kX, kY) with the scales and angle.
    std::vector<uint8_t> Drawn(double xScale, double yScale, double angle)
    {
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        CallBuiltin("draw_text_transformed", {Num(kX), Num(kY), Str("AbZ#7q"), Num(xScale), Num(yScale), Num(angle)});
        GR_Batch_Flush();
        const std::vector<uint32_t> p = Read(target);
        std::vector<uint8_t> red(p.size());
        for (size_t i = 0; i < p.size(); ++i) red[i] = uint8_t(p[i] & 0xFF);
        return red;
    }
    // The image mirrored about the axes named.
    static std::vector<uint8_t> Mirrored(const std::vector<uint8_t>& image, bool inX, bool inY)
    {
        std::vector<uint8_t> out(image.size());
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const int sx = inX ? 2 * int(kX) - 1 - x : x, sy = inY ? 2 * int(kY) - 1 - y : y;
                out[size_t(y) * kW + x] = sx >= 0 && sx < kW && sy >= 0 && sy < kH ? image[size_t(sy) * kW + sx] : 0;
            }
        return out;
    }
    static int Lit(const std::vector<uint8_t>& image)
    {
        int n = 0;
        for (const uint8_t v : image) n += v > 128;
        return n;
    }
    // Pixels lit in one image and not in the other.
    static int Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i) n += (a[i] > 128) != (b[i] > 128);
        return n;
    }
    bool version2Was = false;
};

TEST_F(Ck43FontMirroredText, MirroredBuiltInTextIsTheMirrorImage)
{
    ASSERT_GT(Text_SelectFont()->m_edgePad, 0.0f) << "the built-in font of older data files";
    const std::vector<uint8_t> plain = Drawn(1, 1, 0);
    ASSERT_GT(Lit(plain), 60);
    const struct {
        const char* what;
        double xScale, yScale;
    } cases[] = {{"mirrored left to right", -1, 1}, {"upside down", 1, -1}, {"both", -1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> expected = Mirrored(plain, c.xScale < 0, c.yScale < 0);
        EXPECT_EQ(Differing(Drawn(c.xScale, c.yScale, 0), expected), 0);
        // Turned by a hair the glyphs take the turned quad, which lands on the same pixels.
        EXPECT_EQ(Differing(Drawn(c.xScale, c.yScale, 0.0011), expected), 0);
    }
}

}  // namespace Ck43FontMirroredText
