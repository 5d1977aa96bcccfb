// sprite_get_texture and sprite_get_uvs read the subimage as the sprite draws
// do: one past the 32-bit range is held at its end, not the frame of its low
// word (2^32 - 1 is no -1, which stands for self's frame).
#include <vector>

#include "RuntimeImageTest.h"

namespace Ck44Sprites {

using V = ds_test::V;
using ds_test::Call;

class Ck44SpritesTextureFrames : public RuntimeImageTest {
protected:
    Ck44SpritesTextureFrames() : RuntimeImageTest("/tmp/ostrel_ck44spritestex_XXXXXX") {}
};

TEST_F(Ck44SpritesTextureFrames, SubimagesPastTheRangeAreHeld)
{
    WritePNG("three.png", 6, 2, std::vector<uint32_t>(12, RGBA(255, 0, 0)));
    const V sprite = Call("sprite_add", {V("three.png"), V(3), V(0), V(0), V(0), V(0)});
    ASSERT_EQ(Call("sprite_get_number", {sprite}).Num(), 3);
    const auto texture = [&](double subimage) { return Call("sprite_get_texture", {sprite, V(subimage)}).Num(); };
    // 2^31 - 1 wraps to frame 1 of the three; the low word of 2^32 - 1 is -1,
    // self's frame (0 without an instance).
    EXPECT_NE(texture(0), texture(1));
    EXPECT_EQ(texture(4294967295.0), texture(2147483647.0));
    EXPECT_EQ(texture(4294967295.0), texture(1));
}

}  // namespace Ck44Sprites
