// A deleted sprite takes its tags with it: the tag queries no longer list it,
// and a sprite added later in its slot starts without them.
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "RuntimeImageTest.h"
#include "core/Array.h"

namespace Ck43TexDeletedTags {

using V = ds_test::V;
using ds_test::Call;

constexpr int32_t kSpriteKind = 1;

class Ck43TexDeletedTags : public RuntimeImageTest {
protected:
    Ck43TexDeletedTags() : RuntimeImageTest("/tmp/ostrel_ck43texd_XXXXXX") {}
    static int32_t Tagged(const char* tag)
    {
        const V ids = Call("tag_get_asset_ids", {V(tag), V(kSpriteKind)});
        return ids.Kind() == VALUE_ARRAY ? Array_Length(ids.v.pRefArray) : -1;
    }
};

TEST_F(Ck43TexDeletedTags, ADeletedSpriteLeavesTheTagQueries)
{
    WritePNG("dot.png", 2, 2, std::vector<uint32_t>(4, RGBA(255, 0, 0)));
    const V added = Call("sprite_add", {V("dot.png"), V(1), V(0), V(0), V(0), V(0)});
    ASSERT_EQ(added.Kind(), VALUE_REF);
    ASSERT_EQ(Call("asset_add_tags", {V(added.Index()), V("pickup"), V(kSpriteKind)}).Num(), 1);
    ASSERT_EQ(Tagged("pickup"), 1);
    EXPECT_EQ(Call("sprite_delete", {Ref(added.Index())}).Num(), 1);
    EXPECT_EQ(Tagged("pickup"), 0);
    // A sprite made in the freed slot starts without them.
    const V again = Call("sprite_add", {V("dot.png"), V(1), V(0), V(0), V(0), V(0)});
    ASSERT_EQ(again.Kind(), VALUE_REF);
    EXPECT_EQ(Tagged("pickup"), 0);
    Call("sprite_delete", {Ref(again.Index())});
}

}  // namespace Ck43TexDeletedTags
