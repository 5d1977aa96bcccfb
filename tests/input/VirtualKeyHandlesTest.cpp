// Virtual keys through their built-ins after the key a handle named was
// deleted: showing it again neither draws the old rectangle nor takes the
// freed slot from the next virtual_key_add.
#include "../core/ValueTest.h"
#include "../graphics/Device_Support.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "TestValues.h"
#include "input/IO_Main.h"
#include "input/IO_VirtualKeys.h"
#include "render/Graphics_RenderTarget.h"

namespace {

using testval::Num;

struct Check22Input_VirtualKeys : DisplayTest {
    ConsoleCapture consoles;
    void SetUp() override
    {
        DisplayTest::SetUp();
        std::memset(&IO_Frame(), 0, sizeof IO_Frame());
        std::memset(&IO_Raw(), 0, sizeof IO_Raw());
        std::memset(g_IO.pointers, 0, sizeof g_IO.pointers);
        IO_Init(nullptr, nullptr);
        IO_StartStep();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_ZABRO);
    }
    void TearDown() override
    {
        Function_Free();
        IO_End();
        DisplayTest::TearDown();
    }
    static double Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = (r.kind & KIND_MASK) == VALUE_NUMBER ? r.val : 0.0;
        RValue_Release(&r);
        return v;
    }
    // The frame with the shown keys drawn over black.
    std::vector<uint32_t> DrawKeys()
    {
        EXPECT_TRUE(Start_Frame());
        GR_Clear(PackRGBA(0, 0, 0), 1.0f, 3);
        IO_DrawVirtualKeys();
        GR_D3D_FrameEnd();
        return ReadFrame();
    }
};

TEST_F(Check22Input_VirtualKeys, ADeletedKeyShownAgainStaysGone)
{
    const double first = Call("virtual_key_add", {Num(10), Num(10), Num(20), Num(20), Num('A')});
    const double second = Call("virtual_key_add", {Num(60), Num(10), Num(20), Num(20), Num('B')});
    ASSERT_EQ(first, 1);
    ASSERT_EQ(second, 2);
    Call("virtual_key_show", {Num(first)});
    Call("virtual_key_show", {Num(second)});
    Call("virtual_key_delete", {Num(first)});
    // The stale handle is shown (and hidden and shown) again.
    Call("virtual_key_show", {Num(first)});
    Call("virtual_key_hide", {Num(first)});
    Call("virtual_key_show", {Num(first)});
    EXPECT_NE(std::string(consoles.error.Text()).find("virtual_key_show"), std::string::npos) << consoles.error.Text();

    const std::vector<uint32_t> frame = DrawKeys();
    ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight);
    const auto at = [&](int x, int y) { return frame[size_t(y) * kWidth + x]; };
    const uint32_t white = PackRGBA(255, 255, 255), black = PackRGBA(0, 0, 0);
    EXPECT_EQ(at(20, 20), black);  // the deleted key
    EXPECT_EQ(at(70, 20), white);  // the one still in use

    // The freed slot is the next key's, and the key it gets starts hidden.
    EXPECT_EQ(Call("virtual_key_add", {Num(100), Num(10), Num(20), Num(20), Num('C')}), first);
    const std::vector<uint32_t> again = DrawKeys();
    EXPECT_EQ(again[size_t(20) * kWidth + 110], black);
    EXPECT_EQ(again[size_t(20) * kWidth + 20], black);
}

}  // namespace
