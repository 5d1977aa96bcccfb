// On-screen virtual keys: the touch test, the drawing and the saved-game block.
#include "../core/ValueTest.h"
#include "../graphics/Device_Support.h"
#include "Builtins.h"
#include "TestValues.h"
#include "core/IBuffer.h"
#include "input/IO_Main.h"
#include "input/IO_VirtualKeys.h"
#include "render/Graphics_RenderTarget.h"

namespace {

struct VirtualKeys : DisplayTest {
    void SetUp() override
    {
        DisplayTest::SetUp();
        // These tables are global and may still hold what an earlier test left, so they are zeroed
        // before the input state is set up.
        std::memset(&IO_Frame(), 0, sizeof IO_Frame());
        std::memset(&IO_Raw(), 0, sizeof IO_Raw());
        std::memset(g_IO.pointers, 0, sizeof g_IO.pointers);
        IO_Init(nullptr, nullptr);
        // The first step of a process replaces the raw state with the frame state, so one is taken
        // here before a test feeds any input.
        IO_StartStep();
    }
    void TearDown() override
    {
        IO_End();
        DisplayTest::TearDown();
    }
    // virtual_key_add as the built-in does it; returns the slot.
    static int32_t Add(int32_t x, int32_t y, int32_t w, int32_t h, int32_t key, bool shown)
    {
        const int32_t slot = IO_FindFreeVirtualKey();
        IOVirtualKey* k = IO_GetVirtualKey(slot);
        *k = IOVirtualKey{};
        k->index = static_cast<uint16_t>(slot);
        // Right and bottom are the first coordinates outside the key: x 60 with width 30 gives 90,
        // and the last column covered is 89.
        k->left = x, k->top = y, k->right = x + w, k->bottom = y + h, k->width = w, k->height = h;
        k->key = key;
        // The in-use flag is what makes the next search for a free slot pass this one over.
        k->flags = IO_VIRTUAL_KEY_IN_USE | (shown ? IO_VIRTUAL_KEY_SHOWN : 0);
        return slot;
    }
    static void Touch(int32_t slot, bool down, int32_t x, int32_t y)
    {
        // The touch is written as pointer state, without a window event, and flags of 0 mean the
        // finger is up. The key queries follow at the next step.
        IO_OnPointer(slot, down ? IO_POINTER_DOWN : 0, x, y, down ? 7 : 0);
    }
};

TEST_F(VirtualKeys, ATouchGivesPressedHeldThenReleased)
{
    const int32_t slot = Add(10, 10, 20, 20, 'Z', false);  // not shown: still responds
    // Two fingers on the same key count once.
    Touch(0, true, 15, 15);
    Touch(1, true, 25, 25);
    struct Expect {
        bool held, pressed, released;
    };
    // A virtual key reports its press one step before it reports being held, whereas a key from
    // the window reports both in the same step.
    const Expect frames[] = {{false, true, false}, {true, false, false}, {true, false, false}};
    for (const Expect& e : frames) {
        IO_StartStep();
        EXPECT_EQ(IO_KeyDown('Z'), e.held);
        EXPECT_EQ(IO_KeyPressed('Z'), e.pressed);
        EXPECT_EQ(IO_KeyReleased('Z'), e.released);
    }
    Touch(0, false, 15, 15);
    // Both fingers have to be up before the key counts as released.
    Touch(1, false, 25, 25);
    IO_StartStep();
    EXPECT_FALSE(IO_KeyDown('Z'));
    EXPECT_TRUE(IO_KeyReleased('Z'));
    IO_StartStep();
    EXPECT_FALSE(IO_KeyReleased('Z'));

    // A key with code 0 acts as its mouse button.
    IO_GetVirtualKey(slot)->key = 0;
    IO_GetVirtualKey(slot)->button = 2;
    // A pointer not used so far makes this a new touch, at a point inside the 10 to 30 square. The
    // press is reported on device 0 although the pointer is number 3.
    Touch(3, true, 12, 12);
    IO_StartStep();
    EXPECT_TRUE(IO_ButtonPressed(2, 0));
}

TEST_F(VirtualKeys, SlotFortyIsDrawnButNeverTouched)
{
    // These fill slots 0 to 39. They are hidden and far from the points used below, so they affect
    // neither the touch nor the picture.
    for (int32_t i = 0; i < 40; ++i) Add(1000, 1000, 1, 1, 'A', false);
    const int32_t slot = Add(60, 20, 30, 10, 'Q', true);
    ASSERT_EQ(slot, 40);
    Add(0, 0, 8, 4, 'W', true);
    // The point lies inside Q's rectangle, 60 to 90 by 20 to 30, so only the slot number can keep
    // the key from responding.
    Touch(0, true, 70, 25);
    IO_StartStep();
    // A touched key is held only from its second step, so one step would not be enough to show
    // that Q stays up.
    IO_StartStep();
    EXPECT_FALSE(IO_KeyDown('Q'));
    EXPECT_FALSE(IO_KeyPressed('Q'));

    ASSERT_TRUE(Start_Frame());
    GR_Clear(PackRGBA(0, 0, 0), 1.0f, 3);
    IO_DrawVirtualKeys();
    GR_D3D_FrameEnd();
    const std::vector<uint32_t> frame = ReadFrame();
    // The lookup below indexes the pixels without a bounds check, so the size has to be right
    // first.
    ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight);
    auto at = [&](int x, int y) { return frame[size_t(y) * kWidth + x]; };
    const uint32_t white = PackRGBA(255, 255, 255), black = PackRGBA(0, 0, 0);
    EXPECT_EQ(at(60, 20), white);
    EXPECT_EQ(at(89, 29), white);
    EXPECT_EQ(at(90, 25), black);  // right and bottom are exclusive
    EXPECT_EQ(at(75, 30), black);
    EXPECT_EQ(at(59, 25), black);
    // W sits in slot 41, so drawing goes on past slot 40.
    EXPECT_EQ(at(3, 2), white);
    EXPECT_EQ(at(10, 2), black);
}

TEST_F(VirtualKeys, SavedGameBlockRoundTripAndRefusals)
{
    Add(1, 2, 3, 4, 'K', true);
    IBuffer saved(64, buffer_grow, 1);
    IO_SaveVirtualKeys(&saved);
    // The block is a tag and a count of 4 bytes each, then 44 bytes for every slot, whether in use
    // or not.
    EXPECT_EQ(saved.UsedSize(), 8 + IO_VIRTUAL_KEY_SLOTS * 44);

    // Emptying the table first means that the values checked below can only come from the buffer.
    IO_ResetVirtualKeys();
    // Saving leaves the position at the end, so the buffer is rewound before it is read.
    saved.Seek(0, 0);
    ASSERT_TRUE(IO_LoadVirtualKeys(&saved));
    const IOVirtualKey* k = IO_GetVirtualKey(0);
    EXPECT_EQ(k->flags, IO_VIRTUAL_KEY_IN_USE | IO_VIRTUAL_KEY_SHOWN);
    EXPECT_EQ(k->right, 4);
    EXPECT_EQ(k->bottom, 6);
    EXPECT_EQ(k->key, 'K');

    // A wrong tag, a count above the table and short data all change nothing.
    auto block = [](int32_t tag, int32_t count, int32_t slotBytes) {
        // The caller owns the buffer and deletes it.
        auto* b = new IBuffer(64, buffer_grow, 1);
        const int32_t head[2] = {tag, count};
        b->WriteData(head, 2, 4);
        std::vector<uint8_t> zeros(size_t(slotBytes), 0);
        if (slotBytes) b->WriteData(zeros.data(), slotBytes, 1);
        b->Seek(0, 0);
        return b;
    };
    const struct {
        // Each row breaks one rule. The 129 slots come with all their data, so only the count can
        // be refused; 2 slots need 88 bytes and get 60; the last count is negative.
        int32_t tag, count, bytes;
    } bad[] = {{851, 1, 44}, {852, 129, 129 * 44}, {852, 2, 60}, {852, -1, 0}};
    for (const auto& c : bad) {
        IBuffer* b = block(c.tag, c.count, c.bytes);
        EXPECT_FALSE(IO_LoadVirtualKeys(b)) << c.tag << " " << c.count;
        delete b;
        // Checked after every refusal: slot 0 still holds the K from the good load.
        EXPECT_EQ(IO_VirtualKeyCount(), IO_VIRTUAL_KEY_SLOTS);
        EXPECT_EQ(IO_GetVirtualKey(0)->key, 'K');
    }
}

}  // namespace

// Handles that name no key, the lowest integer among them, are reported by
// the built-ins instead of being taken one down.
TEST_F(VirtualKeys, HandlesOutsideTheSlotsAreReported)
{
    // A handle is one more than its slot, so 0 would become slot -1, and taking one from the
    // lowest 32-bit integer would overflow. The range has to be checked before the subtraction.
    Function_Free();
    EnterBuiltinArea(BUILTIN_AREA_ZABRO);
    // With game code loaded, as a running game has it: a report raises the script error.
    if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
    g_ErrorSuppress = false;
    for (double handle : {0.0, -1.0, -2147483648.0, 1000.0})
        for (const char* name : {"virtual_key_delete", "virtual_key_show", "virtual_key_hide"})
            EXPECT_EQ(ReportOf([&] { CallBuiltin(name, {testval::Num(handle)}); }), "Illegal virtual key handle")
                << name << " " << handle;
    // This test filled the built-in table itself, and the fixture's TearDown does not empty it.
    Function_Free();
}

