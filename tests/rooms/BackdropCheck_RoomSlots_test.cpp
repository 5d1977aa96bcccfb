// The eight legacy background slots of the running room read through the
// background_* built-in variables: the values a fresh slot holds, and the
// per-step scroll that moves every slot by its speeds.
#include "LayerGame.h"
#include "core/Variable_BuiltIn.h"
#include "rooms/Background.h"
#include "rooms/Room_Backgrounds.h"

using namespace layertest;

namespace {

struct BackdropRoomSlots : LayerGame {
    void SetUp() override
    {
        LayerGame::SetUp();
        Variable_BuiltIn_Init();
    }
    void TearDown() override
    {
        Variable_BuiltIn_Free();
        LayerGame::TearDown();
    }
    static double Read(const char* name, int32_t slot)
    {
        RValue r;
        RValue_InitUndefined(&r);
        EXPECT_TRUE(Variable_GetBuiltIn(nullptr, Variable_BuiltIn_Find(name), slot, &r)) << name;
        const double v = (r.kind & KIND_MASK) == VALUE_NUMBER || (r.kind & KIND_MASK) == VALUE_BOOL ? r.val : NAN;
        RValue_Release(&r);
        return v;
    }
    static void Write(const char* name, int32_t slot, double value)
    {
        RValue v = testval::Num(value);
        EXPECT_TRUE(Variable_SetBuiltIn(nullptr, Variable_BuiltIn_Find(name), slot, &v)) << name;
    }
};

TEST_F(BackdropRoomSlots, FreshSlotsHoldTheRoomDefaults)
{
    const struct {
        const char* name;
        double value;
    } fields[] = {
        {"background_visible", 0}, {"background_foreground", 0}, {"background_index", -1},
        {"background_x", 0},       {"background_y", 0},          {"background_htiled", 1},
        {"background_vtiled", 1},  {"background_hspeed", 0},     {"background_vspeed", 0},
        {"background_xscale", 1},  {"background_yscale", 1},     {"background_blend", 0xFFFFFF},
        {"background_alpha", 1},
    };
    for (int32_t slot : {0, 7})
        for (const auto& f : fields) EXPECT_EQ(Read(f.name, slot), f.value) << f.name << '[' << slot << ']';
}

}  // namespace

namespace {

TEST_F(BackdropRoomSlots, EachStepScrollsEverySlotBySpeed)
{
    Room_UpdateBackgroundScroll(room);  // before anything made the slots
    EXPECT_EQ(Read("background_x", 0), 0);
    Write("background_hspeed", 2, 1.5);
    Write("background_vspeed", 2, -0.25);
    Write("background_x", 2, 10);
    Write("background_vspeed", 7, 0.1);
    for (int32_t step = 0; step < 3; ++step) Room_UpdateBackgroundScroll(room);
    EXPECT_EQ(Read("background_x", 2), 14.5);
    EXPECT_EQ(Read("background_y", 2), -0.75);
    // Single-precision sums, as the slot keeps them.
    EXPECT_EQ(Read("background_y", 7), static_cast<double>(0.1f + 0.1f + 0.1f));
    EXPECT_EQ(Read("background_x", 7), 0);
    EXPECT_EQ(Read("background_x", 0), 0);
    EXPECT_EQ(Read("background_y", 0), 0);
}

}  // namespace

namespace {

// The blend word of a slot is unsigned: every bit written reads back.
TEST_F(BackdropRoomSlots, BlendKeepsAllThirtyTwoBitsUnsigned)
{
    const struct {
        double written, read;
    } cases[] = {{-1, 4294967295.0}, {0x123456, 0x123456}, {2.5, 2}};
    for (const auto& c : cases) {
        Write("background_blend", 3, c.written);
        EXPECT_EQ(Read("background_blend", 3), c.read) << c.written;
    }
}

}  // namespace

namespace {

// background_width and background_height give the size of the background
// asset the slot's index names, 0 for an index that names none.
TEST_F(BackdropRoomSlots, SizeIsOfTheAssetTheIndexNames)
{
    Background_InitAll();
    auto* asset = new CBackground();
    asset->m_width = 48;
    asset->m_height = 20;
    const int32_t index = Background_Add(asset, "bg_sky");
    EXPECT_EQ(Read("background_width", 4), 0) << "index -1";
    Write("background_index", 4, index);
    EXPECT_EQ(Read("background_width", 4), 48);
    EXPECT_EQ(Read("background_height", 4), 20);
    EXPECT_EQ(Read("background_width", 5), 0) << "another slot";
    Write("background_index", 4, index + 1);
    EXPECT_EQ(Read("background_height", 4), 0);
    Background_FreeAll();
}

}  // namespace
