// The gamepad mapping table: the line grammar, lookup order, mapped values,
// the text form and the mapping built-ins.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "TestValues.h"
#include "input/IO_Gamepad.h"
#include "input/IO_GamepadMapping.h"
#include "library/Async_Queue.h"

namespace {

using testval::Num;
using testval::Str;

// Takes the gamepad mapping table from text to pad values. Mapping lines are parsed into records,
// found by a 16-byte identifier, written back as text and applied to raw axes, buttons and hats;
// the last two tests reach the same code through the built-ins and through a pad. The table, the
// slots and the posted async requests live outside the fixture, so its TearDown clears them after
// each test. A record that a test parses singly is freed by that test.
constexpr uint8_t kGuid[16] = {3, 0, 0, 0, 0x34, 0x12, 0, 0, 0x78, 0x56, 0, 0, 0, 0, 0, 0};
// kGuid as hex, two digits a byte in array order, so 0x34, 0x12 is written 3412 with no swap. The
// two must change together: lines are built from the text, lookups use the bytes.
constexpr const char* kGuidText = "03000000341200007856000000000000";

struct GamepadMappings : ::testing::Test {
    ConsoleCapture consoles;
    void TearDown() override
    {
        Gamepad_ClearMappings();
        Gamepad_Shutdown();
        Async_ClearRequests();
    }
    // The caller owns the record and gives it back with Gamepad_FreeMapping. Without a platform
    // pair the record belongs to the running platform, which ParserEdgeCases expects to be written
    // as Windows.
    static GamepadMapping* Parse(const std::string& pairs)
    {
        const std::string line = std::string(kGuidText) + ",Test Pad," + pairs;
        return Gamepad_ParseMapping(line.c_str(), line.size());
    }
    // One mapped value of input from one axis, 12 buttons and one hat.
    static float Value(const GamepadMapping* m, int32_t input, float axis, int32_t button = -1, int32_t hat = 0)
    {
        float axes[1] = {axis}, buttons[12] = {};
        // -1 leaves all twelve buttons up; any other index must be below 12, the size of the
        // array.
        if (button >= 0) buttons[button] = 1.0f;
        const int32_t hats[1] = {hat};
        return Gamepad_MappedValue(m, input, axes, 1, buttons, 12, hats, 1);
    }
};

TEST_F(GamepadMappings, ValuesOfEntries)
{
    enum { A = 0, LeftTrigger = 6, DpUp = 12, LeftX = 16 };
    struct Case {
        const char* pairs;
        int32_t input;
        float axis;
        int32_t button, hat;
        float expect;
    };
    // A whole axis on a trigger is rescaled as (v + 1) / 2, so 0.5 gives 0.75, while +a0 passes
    // 0.5 on as it is. Hat values are bit masks: h0.1 tests bit 1 of hat 0, which 3 (1 + 2)
    // contains and 2 does not.
    const Case cases[] = {
        {"leftx:a0", LeftX, -0.25f, -1, 0, -0.25f},           // unchanged
        {"lefttrigger:a0", LeftTrigger, -1.0f, -1, 0, 0.0f},  // -1..1 becomes 0..1
        {"lefttrigger:a0", LeftTrigger, 0.5f, -1, 0, 0.75f},
        {"lefttrigger:+a0", LeftTrigger, -0.5f, -1, 0, 0.0f},  // counts only while positive
        {"lefttrigger:+a0", LeftTrigger, 0.5f, -1, 0, 0.5f},
        {"+leftx:+a0,-leftx:-a0", LeftX, -0.5f, -1, 0, -0.5f},  // through the "-" form
        {"+leftx:+a0,-leftx:-a0", LeftX, 0.5f, -1, 0, 0.5f},
        {"dpup:h0.1", DpUp, 0.0f, -1, 3, 1.0f},  // up-right holds up
        {"dpup:h0.1", DpUp, 0.0f, -1, 2, 0.0f},
        {"a:b3", A, 0.0f, 3, 0, 1.0f},
        {"a:b30", A, 0.0f, -1, 0, 0.0f},  // beyond the device's buttons
        // Half axes on buttons: each side moves only while its button is held.
        {"+leftx:b1,-leftx:b2", LeftX, 0.0f, -1, 0, 0.0f},
        {"+leftx:b1,-leftx:b2", LeftX, 0.0f, 1, 0, 1.0f},
        {"+leftx:b1,-leftx:b2", LeftX, 0.0f, 2, 0, -1.0f},
        {"-leftx:h0.8,+leftx:h0.2", LeftX, 0.0f, -1, 8, -1.0f},
    };
    for (const Case& c : cases) {
        GamepadMapping* m = Parse(c.pairs);
        ASSERT_NE(m, nullptr) << c.pairs;
        EXPECT_FLOAT_EQ(Value(m, c.input, c.axis, c.button, c.hat), c.expect) << c.pairs << " axis " << c.axis;
        Gamepad_FreeMapping(m);
    }
}

TEST_F(GamepadMappings, ParserEdgeCases)
{
    struct Case {
        const char* pairs;
        const char* text;  // the text form after the platform
    };
    // The sign stays on the input's name (+leftx) and is dropped from the source (+a0 becomes a0).
    // Button numbers are accepted up to 255: b255 is written back, b256 is not.
    const Case cases[] = {
        {"a:b0,+leftx:+a0,lefty:a1~", "a:b0,+leftx:a0,lefty:a1,"},  // signs and the tilde are not written
        {"A:b2,DPUP:h0.4", "a:b2,dpup:h0.4,"},                      // keys in any case
        {"a:b0,b:,x:b2", "a:b0,x:b2,"},                             // an empty value is skipped
        {"a:b0,broken,x:b2", "a:b0,"},                              // a pair without a colon ends the list
        {"misc1:b5,paddle1:b6,y:b3", "y:b3,"},                      // unknown keys are ignored
        // Malformed values leave their entry unset.
        {"a:z3,b:b1", "b:b1,"},
        {"a:b,b:b99999,x:b3x,y:h0,leftx:a-1,rightx:h0.99,righty:a2", "righty:a2,"},
        {"a:b255,b:b256", "a:b255,"},
    };
    for (const Case& c : cases) {
        GamepadMapping* m = Parse(c.pairs);
        // Bad pairs cost entries, not the record, so each of these cases must give one. A line
        // short of its second comma gives null, as checked below.
        ASSERT_NE(m, nullptr) << c.pairs;
        EXPECT_EQ(m->ToString(), std::string(kGuidText) + ",Test Pad,platform:Windows," + c.text) << c.pairs;
        Gamepad_FreeMapping(m);
    }
    EXPECT_NE(std::string(consoles.release.Text()).find("Unable to parse gamepad mapping value - z3"), std::string::npos);
    // 19 is the full length of this text, so it is the missing comma that gets it refused, not a
    // cut-off line.
    EXPECT_EQ(Gamepad_ParseMapping("0300,only one comma", 19), nullptr);
    // Platforms by name; anything else is the running one.
    for (const auto& [name, code] : {std::pair{"Linux", GAMEPAD_PLATFORM_LINUX}, std::pair{"mac os x", GAMEPAD_PLATFORM_MAC},
                                     std::pair{"Android", GAMEPAD_PLATFORM_ANDROID}, std::pair{"Amiga", 0}}) {
        GamepadMapping* m = Parse(std::string("platform:") + name + ",a:b0");
        EXPECT_EQ(m->platform, code) << name;
        Gamepad_FreeMapping(m);
    }
}

TEST_F(GamepadMappings, ListOrderAndSources)
{
    const std::string text = std::string("# comment\r\n\r\n") + kGuidText + ",First,a:b0,platform:Windows,\n" +
                             kGuidText + ",Second,a:b1,platform:Windows,\r\n" + kGuidText +
                             ",On Linux,a:b2,platform:Linux,\n" + "no second comma\n";
    // First, Second and On Linux count, although they share one identifier; the comment, the empty
    // line and the bad line do not. Both \r\n and \n end a line.
    EXPECT_EQ(Gamepad_ParseMappingText(text.c_str(), text.size()), 3);
    EXPECT_NE(std::string(consoles.error.Text()).find("Unable to parse mapping string - no second comma\n"),
              std::string::npos);
    // The later line wins; the Linux line never matches the running platform.
    ASSERT_NE(Gamepad_FindMapping(kGuid), nullptr);
    EXPECT_EQ(Gamepad_FindMapping(kGuid)->name, "Second");
    // The environment's line comes after the built-in list and the file.
    const std::string env = std::string(kGuidText) + ",From Env,a:b5,";
    setenv("SDL_GAMECONTROLLERCONFIG", env.c_str(), 1);
    Gamepad_LoadMappings();
    // The environment belongs to the whole process; left set, the line would reach any later test
    // that loads the mappings.
    unsetenv("SDL_GAMECONTROLLERCONFIG");
    EXPECT_EQ(Gamepad_FindMapping(kGuid)->name, "From Env");
    // The text of this identifier has hex letters (6d, c2), where kGuidText has digits only.
    constexpr uint8_t upper[16] = {3, 0, 0, 0, 0x6d, 0x04, 0, 0, 0x16, 0xc2, 0, 0, 0, 0, 0, 0};
    ASSERT_NE(Gamepad_FindMapping(upper), nullptr);  // one of the built-in lines
}

TEST_F(GamepadMappings, Builtins)
{
    // The built-in table is shared between tests, and this fixture's TearDown does not free it, so
    // the test frees it both before entering its area and at its end.
    Function_Free();
    EnterBuiltinArea(BUILTIN_AREA_GAMEPAD);
    Gamepad_CreateSlots(GAMEPAD_MAPPED_SLOTS);
    // Copies the text into a std::string before releasing the value, so the returned string does
    // not depend on it.
    auto text = [](const char* name, std::vector<RValue> args) {
        RValue r = CallBuiltin(name, std::move(args));
        std::string s = RValue_GetText(&r);
        RValue_Release(&r);
        return s;
    };
    EXPECT_EQ(text("gamepad_get_hardware_mappings", {}), "");
    EXPECT_EQ(text("gamepad_get_mapping", {Num(4)}), "no mapping");
    // Slots run from 0 to 11, so 12 is one past the end, while slot 4 exists and merely has no
    // mapping yet.
    EXPECT_EQ(text("gamepad_get_mapping", {Num(12)}), "device index out of range");
    EXPECT_EQ(text("gamepad_get_guid", {Num(4)}), "none");
    EXPECT_EQ(text("gamepad_get_guid", {Num(-1)}), "device index out of range");

    // Sets the mapping on the pad itself. The identifier need not be hex: "guid" is kept and
    // written back.
    CallBuiltin("gamepad_test_mapping", {Num(4), Str("guid,Own,a:+a0,")});
    EXPECT_EQ(text("gamepad_get_mapping", {Num(4)}), "guid,Own,platform:Windows,a:a0,");
    CallBuiltin("gamepad_remove_mapping", {Num(4)});
    EXPECT_EQ(text("gamepad_get_mapping", {Num(4)}), "no mapping");

    // This complaint goes to the release console, while the one from Gamepad_ParseMappingText in
    // ListOrderAndSources goes to the error console.
    CallBuiltin("gamepad_add_hardware_mapping_from_string", {Str("one,comma")});
    EXPECT_NE(std::string(consoles.release.Text()).find("Unable to parse mapping string - one,comma\n"),
              std::string::npos);
    CallBuiltin("gamepad_add_hardware_mapping_from_string", {Str("g1,First,a:b0,")});
    CallBuiltin("gamepad_add_hardware_mapping_from_string", {Str("g2,Second,b:b1,platform:linux")});
    // The newest line comes first, lines of other platforms are listed too, and the platform
    // follows the name even though g2 gave it last.
    EXPECT_EQ(text("gamepad_get_hardware_mappings", {}),
              "g2,Second,platform:linux,b:b1,\ng1,First,platform:Windows,a:b0,\n");
    EXPECT_EQ(CallBuiltin("gamepad_add_hardware_mapping_from_file", {Str("missing.txt")}).val, 0.0);

    // A pad bound to a device takes the list's record for its identifier.
    CallBuiltin("gamepad_add_hardware_mapping_from_string", {Str((std::string(kGuidText) + ",Listed,a:b0,").c_str())});
    // The Listed line has to be in the list before this call, because the pad's mapping is read
    // with no further lookup in between.
    Gamepad_Get(5)->SetGUID(kGuid);
    EXPECT_EQ(text("gamepad_get_guid", {Num(5)}), kGuidText);
    EXPECT_EQ(Gamepad_Get(5)->m_mapping->name, "Listed");
    Function_Free();
}

TEST_F(GamepadMappings, MappedDeviceAppendsUnnamedInputs)
{
    Gamepad_CreateSlots(GAMEPAD_MAPPED_SLOTS);
    CGamepad* pad = Gamepad_Get(4);
    // Names device buttons 0 to 9 and axes 0 and 2, which leaves buttons 10 and 11 and axis 1 to
    // be appended.
    pad->SetMapping((std::string(kGuidText) + ",Pad,a:b0,b:b1,x:b2,y:b3,leftshoulder:b4,rightshoulder:b5,"
                                              "lefttrigger:b6,righttrigger:b7,back:b8,start:b9,leftx:a0,lefty:a2,")
                        .c_str());
    float axes[3] = {0.25f, 0.5f, -0.75f}, buttons[12] = {};
    buttons[8] = buttons[10] = buttons[11] = 1.0f;
    const int32_t hats[1] = {0};
    Gamepad_UpdateMappedDevice(pad, axes, 3, buttons, 12, hats, 1);
    // The counts read 0 on a pad that is not connected, so this has to come before they are
    // checked.
    pad->SetConnected(true);
    // Buttons 0 to 16 have fixed places, and the two unnamed device buttons make 19; the unnamed
    // hat adds none. In the same way 4 fixed axes and one unnamed axis make 5.
    EXPECT_EQ(pad->GetButtonCount(), 19);
    EXPECT_EQ(pad->GetAxisCount(), 5);
    EXPECT_FLOAT_EQ(pad->m_buttons[16], 1.0f);  // "back"
    EXPECT_FLOAT_EQ(pad->m_buttons[17], 1.0f);  // device button 10
    EXPECT_FLOAT_EQ(pad->m_buttons[18], 1.0f);  // device button 11
    EXPECT_FLOAT_EQ(pad->m_axes[1], -0.75f);    // "lefty" is device axis 2
    EXPECT_FLOAT_EQ(pad->m_axes[4], 0.5f);      // device axis 1, unnamed
}

}  // namespace
