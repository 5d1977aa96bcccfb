// Flags, modes, types, frame numbers and the "no nine-slice" -1 given to the sprite asset built-ins
// past the 32-bit range: a flag is read by its sign (2^32 is set, -2^32 + 1
// is not), and a mode, speed type or frame there names none, not the one of
// its low word (2^32 + 2 is no manual box, 2^32 + 1 no per-game-frame speed
// and no frame 1).
#include <gmock/gmock.h>

#include <filesystem>
#include <vector>

#include "../support/ConsoleCapture.h"
#include "RuntimeImageTest.h"
#include "render/Graphics_Surface.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_NineSlice.h"

namespace Ck44Sprites {

using V = ds_test::V;
using ds_test::Call;

// Whole multiples of it leave the low word alone, so kHeldPast + 2 has the low word 2. Doubles
// hold integers this size exactly, so the small offsets added below are not rounded away.
constexpr double kHeldPast = 4294967296.0;  // 2^32: adds nothing to the low word

class Ck44SpritesHeldCodes : public RuntimeImageTest {
protected:
    Ck44SpritesHeldCodes() : RuntimeImageTest("/tmp/ostrel_ck44sprites_XXXXXX") {}

    // A 4 x 4 image of the background colour with one green pixel at (1, 1).
    void WriteBackgroundImage()
    {
        std::vector<uint32_t> px(16, RGBA(255, 0, 0));
        // Index 5 is row 1, column 1 of a 4-wide image: 1 * 4 + 1.
        px[5] = RGBA(0, 255, 0);
        WritePNG("back.png", 4, 4, px);
    }
    // Whether the saved first frame of the sprite lost its background.
    bool BackgroundRemoved(const V& sprite)
    {
        // The same file name serves several sprites in a pass, so an older picture must go first:
        // otherwise a save that wrote nothing would be judged by the previous sprite's pixels.
        std::filesystem::remove(dir + "/save/frame.png");
        Call("sprite_save", {sprite, V(0), V("frame.png")});
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = ReadSavedPNG("frame.png", w, h);
        EXPECT_EQ(w, 4);
        // Pixel 5 is read next, so a picture that is missing or too small ends here.
        if (px.size() < 16) return false;
        EXPECT_EQ(px[5] >> 24, 255u) << "the green pixel stays";
        // Alpha is the top byte. Pixel 0 is a background corner, so alpha 0 there means the
        // background was cleared.
        return (px[0] >> 24) == 0;
    }
};

// The large flags are chosen so that sign and low word disagree: 2^32 has the low word 0 yet
// counts as set, and -2^32 + 1 has the low word 1 yet counts as clear.
const struct {
    double flag;
    bool set;
} kHeldFlags[] = {
    {kHeldPast, true},
    {kHeldPast * 3, true},
    {-kHeldPast + 1, false},
    {1, true},
    {0, false},
};

TEST_F(Ck44SpritesHeldCodes, RemoveBackgroundFlagsAreReadByTheirSign)
{
    WriteBackgroundImage();
    const int32_t surface = Surface_Create(4, 4, -1, 6);
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(Surface_SetTarget(0, surface));
    GR_Clear(RGBA(255, 0, 0), 1.0f, 3);
    Surface_ResetTarget();
    for (const auto& c : kHeldFlags) {
        SCOPED_TRACE(testing::Message() << "flag " << c.flag);
        const V added = Call("sprite_add", {V("back.png"), V(1), V(c.flag), V(0), V(0), V(0)});
        ASSERT_EQ(added.Kind(), VALUE_REF);
        EXPECT_EQ(BackgroundRemoved(added), c.set) << "sprite_add";
        // The replacement goes into a duplicate, so sprite 0 keeps its own image.
        const V copy = Call("sprite_duplicate", {added});
        EXPECT_EQ(Call("sprite_replace", {copy, V("back.png"), V(1), V(c.flag), V(0), V(0), V(0)}).Num(), 1);
        EXPECT_EQ(BackgroundRemoved(copy), c.set) << "sprite_replace";
        const V made = Call("sprite_create_from_surface",
                            {V(surface), V(0), V(0), V(4), V(4), V(c.flag), V(0), V(0), V(0)});
        EXPECT_EQ(Call("sprite_get_number", {made}).Num(), 1);
        // BackgroundRemoved does not fit here: the surface is plain red, and that helper expects a
        // green pixel at (1, 1).
        std::filesystem::remove(dir + "/save/frame.png");
        Call("sprite_save", {made, V(0), V("frame.png")});
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = ReadSavedPNG("frame.png", w, h);
        ASSERT_EQ(px.size(), 16u);
        EXPECT_EQ((px[0] >> 24) == 0, c.set) << "sprite_create_from_surface";
        for (const V& s : {added, copy, made}) Call("sprite_delete", {s});
    }
}

TEST_F(Ck44SpritesHeldCodes, BoxModesPastTheRangeNameNone)
{
    const struct {
        double mode;
        // The mode read back. For the codes past the range it is the 0 set just before, where a
        // wrapped 2 * 2^32 + 1 would give 1.
        double after;
    } modes[] = {
        {kHeldPast + 2, 0},
        {kHeldPast + 1, 0},
        {-kHeldPast + 2, 0},
        {kHeldPast * 2 + 1, 0},
        {2, 2},
        {1, 1},
    };
    for (const auto& c : modes) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        Call("sprite_set_bbox_mode", {Ref(0), V(0)});
        Call("sprite_set_bbox_mode", {Ref(0), V(c.mode)});
        EXPECT_EQ(Call("sprite_get_bbox_mode", {Ref(0)}).Num(), c.after);
    }
}

TEST_F(Ck44SpritesHeldCodes, SpeedTypesPastTheRangeAreHeld)
{
    const struct {
        double type;
        // Unlike a box mode, a type past the range is stored, held at the nearer int32 end, and
        // read back as that number.
        double held;
    } types[] = {
        {kHeldPast + 1, 2147483647.0},
        {-kHeldPast + 1, -2147483648.0},
        {1, 1},
        {0, 0},
    };
    for (const auto& c : types) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        Call("sprite_set_speed", {Ref(0), V(15), V(c.type)});
        EXPECT_EQ(Call("sprite_get_speed_type", {Ref(0)}).Num(), c.held);
        EXPECT_EQ(Call("sprite_get_speed", {Ref(0)}).Num(), 15);
    }
}

TEST_F(Ck44SpritesHeldCodes, SavedFramesPastTheRangeAreNone)
{
    std::vector<uint32_t> px(16, RGBA(0, 0, 255));
    // Paints columns 2 and 3 green in the four rows: i = 5 gives 2 * 4 + 2 + 1 = 11, which is row
    // 2, column 3. Cut into two 2 x 4 frames, the strip has a blue frame 0 and a green frame 1.
    for (int32_t i = 0; i < 8; ++i) px[size_t(i / 2) * 4 + 2 + size_t(i % 2)] = RGBA(0, 255, 0);
    WritePNG("two.png", 4, 4, px);
    const V added = Call("sprite_add", {V("two.png"), V(2), V(0), V(0), V(0), V(0)});
    ASSERT_EQ(Call("sprite_get_number", {added}).Num(), 2);
    // The low words are 1, 0 and 1, both real frames of this sprite, so a wrapped number would
    // write a file.
    for (double frame : {kHeldPast + 1, kHeldPast, -kHeldPast + 1}) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        // One capture per pass, so a message from an earlier frame cannot satisfy the check.
        ConsoleCapture consoles;
        std::filesystem::remove(dir + "/save/frame.png");
        Call("sprite_save", {added, V(frame), V("frame.png")});
        EXPECT_FALSE(std::filesystem::exists(dir + "/save/frame.png"));
        EXPECT_THAT(consoles.error.Text(), testing::HasSubstr("sprite_save() failed - no bitmap data available"));
    }
    // Frame 1 itself is the green half.
    Call("sprite_save", {added, V(1), V("frame.png")});
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> saved = ReadSavedPNG("frame.png", w, h);
    // One 2 x 4 frame, not the 16 pixels of the strip.
    ASSERT_EQ(saved.size(), 8u);
    EXPECT_EQ(saved[0], RGBA(0, 255, 0));
}

// Only -1 itself takes the nine-slice settings off: 2^32 - 1 and -2^32 - 1,
// whose low word is -1, are no nine-slice object and are refused.
TEST_F(Ck44SpritesHeldCodes, OnlyMinusOneTakesTheNineSliceOff)
{
    for (double none : {kHeldPast - 1, -kHeldPast - 1}) {
        SCOPED_TRACE(testing::Message() << "value " << none);
        // Asking for the struct makes sure the sprite has settings that the refused call could
        // take off.
        const V nine = Call("sprite_get_nineslice", {Ref(0)});
        const CNineSliceObject* o = NineSlice_FromValue(&nine.v);
        ASSERT_NE(o, nullptr);
        ConsoleCapture consoles;
        Call("sprite_set_nineslice", {Ref(0), V(none)});
        EXPECT_THAT(consoles.error.Text(), testing::HasSubstr("Invalid second argument passed to sprite_set_nineslice()"));
        // Compares the pointers, so settings replaced by an equal new set would fail too.
        EXPECT_EQ(Sprite_Data(0)->m_nineSlice.get(), o->m_data.get()) << "the settings were taken off";
    }
    // The settings are still on after the loop, so the null below is the work of this call.
    Call("sprite_set_nineslice", {Ref(0), V(-1)});
    EXPECT_EQ(Sprite_Data(0)->m_nineSlice, nullptr);
}

}  // namespace Ck44Sprites
