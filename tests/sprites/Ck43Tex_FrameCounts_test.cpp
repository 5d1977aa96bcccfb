// The frame count of sprite_add, sprite_add_ext and sprite_replace is a count:
// one past the 32-bit range is held at its end, not wrapped to its low word
// (2^32 + 2 is not 2 frames), so no image has that many and nothing loads;
// one below the range is as any count below 1, one frame.
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "RuntimeImageTest.h"

namespace Ck43TexFrameCounts {

using V = ds_test::V;
using ds_test::Call;

class Ck43TexFrameCounts : public RuntimeImageTest {
protected:
    Ck43TexFrameCounts() : RuntimeImageTest("/tmp/ostrel_ck43texf_XXXXXX") {}
};

TEST_F(Ck43TexFrameCounts, CountsPastTheRangeAreHeldNotWrapped)
{
    WritePNG("strip.png", 8, 4, std::vector<uint32_t>(32, RGBA(255, 0, 0)));
    const double kPast = 4294967296.0;
    const struct {
        double frames;
        bool loads;
        double width;
    } cases[] = {{kPast + 2, false, 0}, {kPast * 8 + 4, false, 0}, {2, true, 4}, {-kPast + 2, true, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        const V added = Call("sprite_add", {V("strip.png"), V(c.frames), V(0), V(0), V(0), V(0)});
        imageload::g_events.clear();
        const V ext = Call("sprite_add_ext", {V("strip.png"), V(c.frames), V(0), V(0), V(0)});
        ASSERT_TRUE(WaitForEvents(1));
        EXPECT_EQ(imageload::g_events[0].status, c.loads ? 0 : -6);
        const double replaced =
            Call("sprite_replace", {Ref(0), V("strip.png"), V(c.frames), V(0), V(0), V(0), V(0)}).Num();
        EXPECT_EQ(replaced, c.loads ? 1 : 0);
        if (!c.loads) {
            EXPECT_EQ(added.Kind(), VALUE_NUMBER);
            EXPECT_EQ(added.Num(), -1);
            // The refused replacement leaves the sprite as it was.
            EXPECT_EQ(Call("sprite_get_number", {Ref(0)}).Num(), 2);
            EXPECT_EQ(Call("sprite_get_width", {Ref(0)}).Num(), 4);
            continue;
        }
        ASSERT_EQ(added.Kind(), VALUE_REF);
        for (const V& s : {added, ext, Ref(0)}) EXPECT_EQ(Call("sprite_get_width", {s}).Num(), c.width);
        Call("sprite_delete", {Ref(added.Index())});
        Call("sprite_delete", {Ref(ext.Index())});
    }
}

}  // namespace Ck43TexFrameCounts
