// The keyboard and mouse built-in variables over the frame state.
#include "../objects/BuiltinVar_Support.h"
#include "TestValues.h"
#include "core/Variable_BuiltIn_Rows.h"
#include "input/IO_Main.h"
#include "input/IO_Mapping.h"

using namespace objtest;

namespace {

struct InputVariables : BuiltinVarTest {
    void SetUp() override
    {
        BuiltinVarTest::SetUp();
        std::memset(&IO_Frame(), 0, sizeof IO_Frame());
        std::memset(&IO_Raw(), 0, sizeof IO_Raw());
        // mouse_x and mouse_y read the window position, not an earlier test's views.
        g_IOMappingHooks = IOMappingHooks{};
    }
    static std::string Text(const char* name)
    {
        RValue v = Value(name, nullptr);
        const char* s = BuiltIn_StringOf(&v);
        std::string out = s ? s : "<none>";
        RValue_Release(&v);
        return out;
    }
    static void SetText(const char* name, const char* text)
    {
        RValue v = testval::Str(text);
        SetValue(name, nullptr, &v);
        RValue_Release(&v);
    }
};

TEST_F(InputVariables, ReadAndAssign)
{
    IO_Frame().deviceX[0] = 40;
    IO_Frame().deviceY[0] = 50;
    EXPECT_EQ(Real("mouse_x", nullptr), 40);
    EXPECT_EQ(Real("mouse_y", nullptr), 50);

    EXPECT_TRUE(Set("mouse_button", nullptr, 2.6));  // rounded
    EXPECT_EQ(Real("mouse_button", nullptr), 3);
    Set("mouse_button", nullptr, 0);  // 0 cannot be assigned
    EXPECT_EQ(Real("mouse_button", nullptr), 3);
    Set("mouse_lastbutton", nullptr, 1);
    EXPECT_EQ(Real("mouse_lastbutton", nullptr), 1);

    Set("keyboard_key", nullptr, 65);
    EXPECT_EQ(Real("keyboard_key", nullptr), 65);
    Set("keyboard_lastkey", nullptr, 66);
    EXPECT_EQ(Real("keyboard_lastkey", nullptr), 66);
    EXPECT_EQ(IO_Raw().lastKey, 66);

    SetText("keyboard_lastchar", "xyz");
    EXPECT_EQ(Text("keyboard_lastchar"), "x");
    SetText("keyboard_string", "h\xC3\xA9llo");
    EXPECT_EQ(Text("keyboard_string"), "h\xC3\xA9llo");
    EXPECT_EQ(g_IO.keyboardStringLength, 5);
    EXPECT_EQ(IO_Raw().keyboardString[1], 0xE9u);
}

// A text whose encoding decodes to code 0 part-way ends there: what follows it,
// and what is typed afterwards, stays visible.
TEST_F(InputVariables, KeyboardStringEndsAtAnEncodedZero)
{
    SetText("keyboard_string", "ab\xC0\x80" "cd");
    EXPECT_EQ(Text("keyboard_string"), "ab");
    EXPECT_EQ(g_IO.keyboardStringLength, 2);
    IO_OnChar('z');
    std::memcpy(IO_Frame().keyboardString, IO_Raw().keyboardString, sizeof IO_Frame().keyboardString);
    EXPECT_EQ(Text("keyboard_string"), "abz");
}

}  // namespace
