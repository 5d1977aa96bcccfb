// Vector files of format version 8 whose fills name page entries: a file
// brings none, so such a block is damaged whichever sprite it is loaded
// into. sprite_replace checked it against the page entries of the sprite it
// replaced, which the load lets go of: over a sprite of the data file it
// answered success and left a vector sprite whose fills draw nothing, where
// sprite_add and sprite_add_ext refused the same file.
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "RuntimeImageTest.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace Ck38Sprt {

using VecV = ds_test::V;

class Ck38SprtVectorFiles : public RuntimeImageTest {
protected:
    Ck38SprtVectorFiles() : RuntimeImageTest("/tmp/ostrel_ck38sprt_vec_XXXXXX") {}

    // A version-8 triangle whose one fill is a gradient of the prepared ramp
    // `ramp` (-1: a solid fill, naming no page entry).
    void WriteVectorFile(const std::string& name, int32_t ramp)
    {
        PackVector v = spritetest::TriangleVector(8, 1);
        PackVectorFill& fill = v.items[0].groups[0].fills[0];
        if (ramp >= 0) {
            fill.kind = 2;
            fill.rampEntry = ramp;
            fill.stops = {{0, 0xFF0000FFu}, {255, 0xFF00FF00u}};
        }
        std::vector<uint8_t> block;
        std::string error;
        ASSERT_TRUE(Pack_VectorBlock(v, block, &error)) << error;
        Write(name, block);
    }
};

// The data file's sprite (two frames on pages of their own) replaced by each
// file: the one naming a page entry is refused as by sprite_add and
// sprite_add_ext, and the sprite keeps its frames and draws as before; the
// one naming none replaces it.
TEST_F(Ck38SprtVectorFiles, AFileNamingPageEntriesIsDamagedWhateverItReplaces)
{
    WriteVectorFile("ramp.zbs", 0);
    WriteVectorFile("solid.zbs", -1);
    const CSprite* data = Sprite_Data(0);
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->HasPageEntries());
    const std::vector<uint32_t> before = DrawFrame(0, 1);
    ASSERT_NE(before[0], 0u);

    EXPECT_EQ(ds_test::Call("sprite_add", {VecV("ramp.zbs"), 1, 0, 0, 0, 0}).Num(), -1);
    imageload::g_events.clear();
    EXPECT_EQ(ds_test::Call("sprite_add_ext", {VecV("ramp.zbs"), 1, 0, 0, false}).Num(), -1);
    ASSERT_TRUE(WaitForEvents(1));
    EXPECT_EQ(imageload::g_events[0].status, -4);

    EXPECT_EQ(ds_test::Call("sprite_replace", {Ref(0), VecV("ramp.zbs"), 1, 0, 0, 0, 0}).Num(), 0);
    EXPECT_NE(std::string(capture.error.Text()).find("damaged vector data (page entry out of range)"),
              std::string::npos);
    ASSERT_EQ(Sprite_Data(0), data);
    EXPECT_EQ(data->m_kind, SPRITE_KIND_BITMAP);
    EXPECT_EQ(data->m_frameCount, 2);
    EXPECT_EQ(DrawFrame(0, 1), before);

    EXPECT_EQ(ds_test::Call("sprite_replace", {Ref(0), VecV("solid.zbs"), 1, 0, 0, 0, 0}).Num(), 1);
    EXPECT_EQ(data->m_kind, SPRITE_KIND_VECTOR);
    EXPECT_EQ(data->m_frameCount, 1);
    EXPECT_EQ(data->m_width, 32);
    EXPECT_EQ(data->m_height, 16);
}

}  // namespace Ck38Sprt
