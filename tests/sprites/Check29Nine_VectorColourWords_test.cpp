// A vector frame object's colour multiply and add are words of the block
// (a ".zbs" file may be any bytes): a multiply or add near the int range
// overflowed the colour transform's int arithmetic (undefined behaviour; the
// sanitizer build stopped the game). They now clamp each channel to 0..255.
#include <climits>
#include <string>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "Pack_Vector.h"
#include "SpriteTest.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Vector.h"

namespace {

// One frame of a 16 x 16 square filled solid white (fill 0) or with a
// one-stop white gradient (fill 1), its object transformed by the colour words.
std::vector<uint8_t> Check29NineColourBlock(int32_t fill, int32_t multiply, int32_t add)
{
    PackVector v;
    v.version = 7;
    PackVectorItem shape;
    shape.id = 1;
    shape.bounds[1] = shape.bounds[3] = 320;
    PackVectorGroup group;
    PackVectorFill solid;
    solid.kind = 1;
    solid.colour = 0xFFFFFFFFu;
    PackVectorFill ramp;
    ramp.kind = 2;
    ramp.stops = {{0, 0xFFFFFFFFu}};
    group.fills = {solid, ramp};
    PackVectorSubShape sub;
    sub.fillStyle = fill;
    sub.fillPoints = {0, 0, 320, 0, 320, 320, 0, 320};
    sub.fillTriangles = {0, 1, 2, 0, 2, 3};
    group.subShapes.push_back(sub);
    shape.groups.push_back(group);
    v.items.push_back(shape);
    v.bounds[1] = v.bounds[3] = 320;
    PackVectorFrame frame;
    frame.bounds[1] = frame.bounds[3] = 320;
    PackVectorObject object;
    for (int k = 0; k < 4; ++k) {
        object.colourMultiply[k] = multiply;
        object.colourAdd[k] = add;
    }
    frame.objects.push_back(object);
    v.frames.push_back(frame);
    std::vector<uint8_t> block;
    std::string error;
    EXPECT_TRUE(Pack_VectorBlock(v, block, &error)) << error;
    return block;
}

class Check29NineVectorColourWords : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        g_Render.draw.cullingDisabled = true;
    }
    void TearDown() override
    {
        g_Render.draw.cullingDisabled = false;
        RenderTest::TearDown();
    }
};

TEST_F(Check29NineVectorColourWords, WordsNearTheIntRangeClampEachChannel)
{
    const uint32_t white = RGBA(255, 255, 255) & 0xFFFFFF, black = 0;
    const struct {
        int32_t multiply, add;
        uint32_t drawn;  // over black
    } cases[] = {
        {256, 0, RGBA(253, 253, 253) & 0xFFFFFF},  // kept: 254 (the style times the draw colour, over 256) at alpha 254
        {INT_MAX, 0, white},
        {0x04000100, 0, white},
        {-INT_MAX, 0, black},
        {INT_MAX, INT_MAX, white},
        {0, INT_MAX, white},
        {INT_MIN, INT_MIN, black},
        {256, INT_MIN, black},
    };
    for (const int32_t fill : {0, 1}) {
        for (const auto& c : cases) {
            SCOPED_TRACE("fill " + std::to_string(fill) + " multiply " + std::to_string(c.multiply) + " add " +
                         std::to_string(c.add));
            const std::vector<uint8_t> block = Check29NineColourBlock(fill, c.multiply, c.add);
            CSprite s;
            s.m_name = "spr_colour_words";
            ASSERT_TRUE(s.LoadVectorData(block.data(), block.size(), 0, 0));
            GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
            s.Draw(0, 8, 8, 1, 1, 0, 0xFFFFFF, 1);
            GR_Batch_Flush();
            const uint32_t inside = Pixel(16, 16) & 0xFFFFFF;
            // The gradient's texels are white at full alpha: the kept colour draws white.
            const uint32_t want = fill == 1 && c.multiply == 256 && c.add == 0 ? white : c.drawn;
            EXPECT_EQ(inside, want);
            EXPECT_EQ(Pixel(30, 30) & 0xFFFFFF, black) << "outside the square";
        }
    }
}

}  // namespace
