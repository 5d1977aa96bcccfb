// A sprite copied or merged onto itself through the built-in table: the copy
// source is the sprite being rebuilt, so a copy that reset the destination
// first would read back an empty sprite.
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "RuntimeImageTest.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using Ck36SprSelfV = ds_test::V;

class Ck36SprSelfCopies : public RuntimeImageTest {
protected:
    Ck36SprSelfCopies() : RuntimeImageTest("/tmp/ostrel_ck36spr_self_XXXXXX") {}

    static int32_t Index(const Ck36SprSelfV& v) { return v.Kind() == VALUE_REF ? v.Index() : int32_t(v.Num()); }
};

// A sprite made at run time (two 3 x 2 frames, each column a colour of its
// own), one sharing the pages of the data file's sprite, and that sprite
// itself: sprite_assign onto itself leaves each as it was, sprite_merge onto
// itself appends its own frames, which draw as the first ones; the data
// file's sprite refuses the merge and keeps its frames.
TEST_F(Ck36SprSelfCopies, ASpriteAssignedOrMergedOntoItselfKeepsItsFrames)
{
    std::vector<uint32_t> strip(6 * 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 6; ++x) strip[size_t(y) * 6 + x] = RGBA(uint32_t(40 * x), uint32_t(100 + 50 * y), 20);
    WritePNG("strip.png", 6, 2, strip);
    const Ck36SprSelfV loaded = ds_test::Call("sprite_add", {Ck36SprSelfV("strip.png"), 2, 0, 0, 0, 0});
    ASSERT_EQ(loaded.Kind(), VALUE_REF);
    const int32_t shared = Index(ds_test::Call("sprite_duplicate", {loaded}));
    ds_test::Call("sprite_assign", {Ref(shared), Ref(0)});
    struct Case {
        const char* what;
        int32_t sprite;
        bool mergeRefused;
    };
    for (const Case& c : {Case{"made at run time", loaded.Index(), false},
                          Case{"sharing the data file's pages", shared, false}, Case{"of the data file", 0, true}}) {
        SCOPED_TRACE(c.what);
        const CSprite* s = Sprite_Data(c.sprite);
        ASSERT_NE(s, nullptr);
        const int32_t frames = s->m_frameCount, w = s->m_width, h = s->m_height;
        ASSERT_EQ(frames, 2);
        std::vector<std::vector<uint32_t>> before;
        for (int32_t f = 0; f < frames; ++f) before.push_back(DrawFrame(c.sprite, f));
        ASSERT_NE(before[0][0], 0u);

        ds_test::Call("sprite_assign", {Ref(c.sprite), Ref(c.sprite)});
        ASSERT_EQ(Sprite_Data(c.sprite), s);
        EXPECT_EQ(s->m_frameCount, frames);
        EXPECT_EQ(s->m_width, w);
        EXPECT_EQ(s->m_height, h);
        for (int32_t f = 0; f < frames; ++f)
            EXPECT_EQ(DrawFrame(c.sprite, f), before[size_t(f)]) << "assigned, frame " << f;

        const std::string report = ReportOf([&] { ds_test::Call("sprite_merge", {Ref(c.sprite), Ref(c.sprite)}); });
        if (c.mergeRefused) {
            EXPECT_EQ(report,
                      "sprite_merge() requires the destination sprite to have been either duplicated or loaded "
                      "dynamically");
            EXPECT_EQ(s->m_frameCount, frames);
        } else {
            EXPECT_EQ(report, "");
            EXPECT_EQ(s->m_frameCount, 2 * frames);
        }
        EXPECT_EQ(s->m_width, w);
        EXPECT_EQ(s->m_height, h);
        for (int32_t f = 0; f < s->m_frameCount; ++f)
            EXPECT_EQ(DrawFrame(c.sprite, f), before[size_t(f % frames)]) << "merged, frame " << f;
    }
}

}  // namespace
