/*
 * Checks the path from an input definition to the values a game reads: labelled constants become
 * bit fields, held keys and axis values are packed into them, and the synced bytes are handed out
 * and read back as a struct per player. The tests drive it in order: define, set up for a number
 * of players, pack, distribute, then ask for the struct. All of them work on the one
 * g_RollbackInputs and the shared keyHeld table. One test skips the devices and writes the synced
 * bytes itself, and others check the bit packing alone.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "../core/ValueTest.h"
#include "core/Array.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "input/IO_State.h"
#include "rollback/Rollback_Input.h"

namespace {

struct InputTest : ValueTest {
    void SetUp() override
    {
        ValueTest::SetUp();
        // Both globals outlive a test, so a definition or a held key left behind would reach the
        // next one; the default definition test in particular counts on starting with none.
        g_RollbackInputs = RollbackInputs{};
        memset(IO_Frame().keyHeld, 0, sizeof IO_Frame().keyHeld);
    }
    void TearDown() override
    {
        g_RollbackInputs = RollbackInputs{};
        memset(IO_Frame().keyHeld, 0, sizeof IO_Frame().keyHeld);
    }
    // A struct value holding the members (numbers, or arrays of numbers).
    static RValue Definition(std::initializer_list<std::pair<const char*, std::vector<double>>> members)
    {
        // The caller owns the returned struct and releases it. One constant becomes a plain number
        // member, any other count an array, so both forms a definition may take are covered.
        RValue s;
        RValue_SetNewStruct(&s);
        for (const auto& [name, constants] : members) {
            if (constants.size() == 1) {
                s.pObj->AddReal(name, constants[0], PROP_DEFAULT);
                continue;
            }
            RValue a;
            RValue_InitArray(&a);
            for (size_t i = 0; i < constants.size(); ++i) {
                RValue n;
                RValue_InitReal(&n, constants[i]);
                Array_SetValue(&a, &n, nullptr, static_cast<int32_t>(i));
            }
            s.pObj->AddRValue(name, &a, PROP_DEFAULT);
            RValue_Release(&a);
        }
        return s;
    }
    // An absent member gives -999, which no test expects, so it cannot pass for a key that is up
    // (0).
    static double Member(const RValue& s, const char* name)
    {
        RValue* v = s.pObj->FindValue(name);
        return v ? v->val : -999;
    }
    // One frame of one player: packs the devices and hands them on.
    static void Frame()
    {
        // With a single player the local bits are the whole synced buffer, so they can be assigned
        // to it directly.
        int32_t length = 0;
        const uint8_t* bits = Rollback_PackLocalInput(&length);
        g_RollbackInputs.synced.assign(bits, bits + length);
        Rollback_DistributeInputs();
    }
};

TEST_F(InputTest, TwoKeysUnderOneLabelCombine)
{
    RValue def = Definition({{"jump", {32, 87}}});
    Rollback_DefineInput(&def);
    RValue_Release(&def);
    ASSERT_EQ(g_RollbackInputs.definition.size(), 2u);
    EXPECT_EQ(Rollback_InputBytes(), 1);
    Rollback_SetupInputs(1);

    // The label is held while either key is down, but the suffixes follow the separate bits.
    // Holding 87 for a second frame therefore drops jump_pressed back to 0 while jump stays 1.
    struct Step {
        int key;  // held this frame, 0 none
        double jump, pressed, released;
    } steps[] = {{0, 0, 0, 0}, {87, 1, 1, 0}, {87, 1, 0, 0}, {32, 1, 1, 1}, {0, 0, 0, 1}};
    // Going from 87 to 32 raises one bit and drops the other: both suffixes are 1.
    for (const Step& s : steps) {
        // Without clearing, the key of the step before would stay down and the change from 87 to
        // 32 would release nothing.
        memset(IO_Frame().keyHeld, 0, sizeof IO_Frame().keyHeld);
        if (s.key) IO_Frame().keyHeld[s.key] = 1;
        Frame();
        RValue in;
        Rollback_InputStruct(0, false, &in);
        EXPECT_EQ(Member(in, "jump"), s.jump) << s.key;
        EXPECT_EQ(Member(in, "jump_pressed"), s.pressed) << s.key;
        EXPECT_EQ(Member(in, "jump_released"), s.released) << s.key;
        RValue_Release(&in);
    }
}

TEST_F(InputTest, AxisAndKeyTakeTenBitsKeyFirst)
{
    // The axis is listed first, yet the key ends up as entry 0. One key bit and nine axis bits
    // make 10, rounded up to 2 bytes.
    RValue def = Definition({{"stick", {32785}}, {"fire", {32}}});
    Rollback_DefineInput(&def);
    RValue_Release(&def);
    EXPECT_EQ(Rollback_InputBytes(), 2);
    ASSERT_EQ(g_RollbackInputs.definition[0].constant, 32);
    uint8_t field[2] = {};
    Rollback_PutBits(field, 0, 1, 1);
    Rollback_PutBits(field, 1, 9, Rollback_PackDeviceValue(32785, 0.0));
    EXPECT_EQ(Rollback_GetBits(field, 1, 9), 250u);
    // 250 = 0b011111010, most significant bit first from position 1.
    EXPECT_EQ(Rollback_GetBits(field, 0, 1), 1u);
    Rollback_SetupInputs(1);
    // Takes the place of packing the devices, so the axis value is known exactly: 250 must come
    // back as 0.0.
    g_RollbackInputs.synced.assign(field, field + 2);
    Rollback_DistributeInputs();
    RValue in;
    Rollback_InputStruct(0, false, &in);
    EXPECT_EQ(Member(in, "stick"), 0.0);
    EXPECT_EQ(Member(in, "fire"), 1.0);
    RValue_Release(&in);
}

TEST_F(InputTest, DeviceValuesRoundTrip)
{
    // The first axes map -1..1 to 0..500, as (0.0 + 1) * 250 = 250, while 32775 gives 0.5 * 250 =
    // 125. A room coordinate keeps its sign as 32-bit two's complement, so -3 is 0xFFFFFFFD.
    struct Case {
        int32_t constant;
        double device;
        uint32_t packed;
        double back;
    } cases[] = {
        {32785, 0.0, 250, 0.0},  {32785, -1.0, 0, -1.0}, {32788, 1.0, 500, 1.0}, {32775, 0.5, 125, 0.5},
        {40960, -3, 0xFFFFFFFDu, -3}, {40962, 100, 100, 100},
    };
    for (const Case& c : cases) {
        const uint32_t packed = Rollback_PackDeviceValue(c.constant, c.device);
        EXPECT_EQ(packed, c.packed) << c.constant;
        const int32_t width = Rollback_InputWidth(c.constant);
        uint8_t field[8] = {};
        // Starting at bit 3 makes the wider fields cross byte boundaries; 3 + 32 bits still fit
        // the 8 bytes.
        Rollback_PutBits(field, 3, width, packed);
        EXPECT_EQ(Rollback_UnpackValue(c.constant, Rollback_GetBits(field, 3, width)), c.back) << c.constant;
    }
    // Window coordinates keep 14 bits.
    uint8_t field[4] = {};
    // 16384 is 2 to the 14th, one bit above the field, so it is dropped and only 77 remains.
    Rollback_PutBits(field, 0, 14, 16384 + 77);
    EXPECT_EQ(Rollback_GetBits(field, 0, 14), 77u);
}

TEST_F(InputTest, DefaultDefinitionAndItsLayout)
{
    Rollback_EnsureInputDefinition();
    ASSERT_EQ(g_RollbackInputs.definition.size(), 12u);
    EXPECT_EQ(Rollback_InputBytes(), 2);
    Rollback_SetupInputs(1);
    IO_Frame().keyHeld[32] = 1;  // space: bit 0 of byte 0
    IO_Frame().keyHeld[83] = 1;  // s: bit 0 of byte 1
    int32_t length = 0;
    const uint8_t* bits = Rollback_PackLocalInput(&length);
    // Twelve one-bit keys need 2 bytes, and the ninth bit opens the second.
    ASSERT_EQ(length, 2);
    EXPECT_EQ(bits[0], 0x01);
    EXPECT_EQ(bits[1], 0x01);
}

TEST_F(InputTest, DefinitionOverThirtyBytesIsRefusedAndTheOldOneKept)
{
    RValue small = Definition({{"fire", {32}}});
    Rollback_DefineInput(&small);
    RValue_Release(&small);
    // Eight room coordinates of 32 bits: 32 bytes.
    RValue big = Definition({{"a", {40960, 40961, 40960, 40961, 40960, 40961, 40960, 40961}}});
    g_ErrorSuppress = true;  // the repeated constants are reported and still added
    Rollback_DefineInput(&big);
    g_ErrorSuppress = false;
    RValue_Release(&big);
    // One entry and one byte are those of the small definition, so the refused one left nothing
    // behind.
    ASSERT_EQ(g_RollbackInputs.definition.size(), 1u);
    EXPECT_EQ(Rollback_InputBytes(), 1);
}

TEST_F(InputTest, ReportsOfTheDefinitionAndTheStruct)
{
    RValue empty;
    RValue_SetNewStruct(&empty);
    EXPECT_EQ(ReportOf([&] { Rollback_DefineInput(&empty); }), "Empty input definition.");
    RValue_Release(&empty);
    RValue twice = Definition({{"a", {32, 32}}});
    EXPECT_EQ(ReportOf([&] { Rollback_DefineInput(&twice); }),
              "Input definition contains constant 32 twice which is not allowed.");
    g_ErrorSuppress = true;
    // The first call is made for its message; this one, with errors suppressed, for the definition
    // it leaves.
    Rollback_DefineInput(&twice);
    g_ErrorSuppress = false;
    EXPECT_EQ(g_RollbackInputs.definition.size(), 2u) << "the repeat still takes a bit";
    RValue_Release(&twice);
    // Four players have ids 0 to 3, which puts 5 out of range.
    Rollback_SetupInputs(4);
    RValue out;
    EXPECT_EQ(ReportOf([&] { Rollback_InputStruct(5, false, &out); }), "Input player_id 5 is out of range.");
    RValue_Release(&out);
}

}  // namespace
