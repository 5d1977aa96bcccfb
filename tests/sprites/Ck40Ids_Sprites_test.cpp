// The sprite asset built-ins given a sprite id that is a number no int32
// holds (NaN, an infinity, 2^32, -2^32 - 3, an int64 past the range): it
// names no sprite, where NaN named sprite 0.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "SpriteFileTest.h"
#include "SpriteTest.h"

namespace Ck40Ids {

using ds_test::Call;
using ds_test::V;

class Ck40IdsSprites : public SpriteFileTest {
protected:
    // Sprite 0 of the data file, 4 x 4.
    Ck40IdsSprites() : SpriteFileTest("/tmp/ostrel_ck40ids_XXXXXX", {spritetest::Sprite("spr_first", 4, 4, 1)}) {}
};

TEST_F(Ck40IdsSprites, ASpriteIdNamingNothingIsNoSprite)
{
    ASSERT_EQ(Sprite_Find("spr_first"), 0);
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<V> ids;
    for (double d : {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 4294967296.0, -4294967299.0})
        ids.emplace_back(d);
    ids.push_back(V::Int64(int64_t{1} << 32));
    ids.push_back(V::Int64(-(int64_t{1} << 32) - 3));
    for (size_t k = 0; k < ids.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Call("sprite_exists", {ids[k]}).Num(), 0);
        EXPECT_NE(Call("sprite_get_name", {ids[k]}).Text(), "spr_first");
        double width = 0;
        const std::string error = ReportOf([&] { width = Call("sprite_get_width", {ids[k]}).Num(); });
        EXPECT_NE(width, 4);
    }
    EXPECT_EQ(Call("sprite_exists", {V(0.5)}).Num(), 1);
    EXPECT_EQ(Call("sprite_get_width", {V(0)}).Num(), 4);
}

}  // namespace Ck40Ids
