// Text from outside, through the built-ins as game code calls them, read back
// from the target: the soft edge of a distance-field drop shadow spans the
// softness it is given.
#include <string>
#include <utility>
#include <vector>

#include "Builtins.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "core/Error.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "render/Graphics_Batch.h"
#include "render/Render_State.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

using testval::Bool;
using testval::Num;
using testval::Str;

constexpr int kAudit30W = 160, kAudit30H = 64;

class Audit30FontChecks : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        StartTextBuiltins(kAudit30W, kAudit30H);
        headlessWas = g_ErrorDisplay.headless;
        g_ErrorDisplay.headless = true;
    }
    void TearDown() override
    {
        StopTextBuiltins();
        g_ErrorAbortRequested = false;
        g_ErrorDisplay.headless = headlessWas;
        RenderTest::TearDown();
    }
    bool headlessWas = false;

    std::vector<uint32_t> Frame(const char* name)
    {
        GR_Batch_Flush();
        std::vector<uint32_t> p = Read(target);
        SaveFramePNG(name, p, kAudit30W, kAudit30H);
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        return p;
    }
    // The first and last column of row y whose red is above threshold; -1, -1 for none.
    static std::pair<int, int> Audit30Span(const std::vector<uint32_t>& p, int y, int threshold)
    {
        int first = -1, last = -1;
        for (int x = 0; x < kAudit30W; ++x)
            if (int(p[size_t(y) * kAudit30W + x] & 0xFF) > threshold) {
                if (first < 0) first = x;
                last = x;
            }
        return {first, last};
    }
};

// A drop shadow of softness s fades from half of s outside the glyph's edge
// to half of it inside, so over s pixels in all. The shadow of an "l" is
// drawn alone (its core is transparent, the shadow white and not offset) and
// measured across the stem.
TEST_F(Audit30FontChecks, DropShadowSoftnessIsTheWidthOfItsEdge)
{
    const RValue font = CallBuiltin("font_add", {Str("DejaVuSans.ttf"), Num(40), Bool(0), Bool(0), Num(32), Num(127)});
    ASSERT_GE(int32_t(uint32_t(font.bits)), 0) << "DejaVu Sans (fonts-dejavu-core) is needed";
    CallBuiltin("draw_set_font", {font});
    CallBuiltin("font_enable_sdf", {font, Bool(1)});
    CallBuiltin("font_sdf_spread", {font, Num(32)});
    CallBuiltin("draw_text", {Num(70), Num(0), Str("l")});
    const std::vector<uint32_t> plain = Frame("audit30_stem");
    int top = -1, bottom = -1;
    for (int y = 0; y < kAudit30H; ++y)
        if (Audit30Span(plain, y, 128).first >= 0) {
            if (top < 0) top = y;
            bottom = y;
        }
    ASSERT_GE(top, 0);
    const int row = (top + bottom) / 2;
    const std::pair<int, int> stem = Audit30Span(plain, row, 128);
    ASSERT_GE(stem.first, 0);

    struct Case {
        double softness;
        int least, most;  // how far past each side of the stem the shadow shows
    };
    // A ramp of s pixels shows (above 2% of white) for nearly s / 2 outside.
    for (const Case& c : {Case{8, 2, 5}, Case{16, 5, 9}}) {
        SCOPED_TRACE(testing::Message() << "softness " << c.softness);
        RValue settings;
        ZBObjectBase* s = RValue_SetNewStruct(&settings);
        s->AddBool("dropShadowEnable", true, PROP_DEFAULT);
        s->AddReal("dropShadowSoftness", c.softness, PROP_DEFAULT);
        s->AddReal("dropShadowColour", 0xFFFFFF, PROP_DEFAULT);
        s->AddReal("coreAlpha", 0, PROP_DEFAULT);
        CallBuiltin("font_enable_effects", {font, Bool(1), settings});
        CallBuiltin("draw_text", {Num(70), Num(0), Str("l")});
        const std::pair<int, int> shadow = Audit30Span(Frame("audit30_shadow"), row, 5);
        EXPECT_GE(stem.first - shadow.first, c.least);
        EXPECT_LE(stem.first - shadow.first, c.most);
        EXPECT_GE(shadow.second - stem.second, c.least);
        EXPECT_LE(shadow.second - stem.second, c.most);
    }
}

}  // namespace
