// Input faults found from outside, each through the built-ins game code
// calls: virtual keys that go while a finger is on them or that lie where a
// GUI past the integer range folds a pointer, keys whose mapping changes
// while they are down, and recordings made after playing a file back.
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

#include "Builtins.h"
#include "InputTestSupport.h"
#include "TestValues.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "input/Function_Input.h"
#include "input/IO_Mapping.h"
#include "input/IO_Recorder.h"
#include "library/Async_Queue.h"
#include "platform/LoadSave.h"
#include "render/Render_State.h"

namespace {

using testval::Num;

struct InCheck7Input : InputWindow {
    void SetUp() override
    {
        InputWindow::SetUp();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        Function_AddArea(BUILTIN_AREA_ZABRO);
        g_IO.gui = GUISettings{};
        g_ErrorSuppress = true;
        g_ErrorFlag = false;
    }
    void TearDown() override
    {
        g_IO.gui = GUISettings{};
        g_IOMappingHooks = IOMappingHooks{};
        g_ErrorSuppress = false;
        Function_Free();
        InputWindow::TearDown();
    }
    static double InCheck7_Real(const char* name, std::vector<RValue> args)
    {
        return CallBuiltin(name, std::move(args)).val;
    }
    // keyboard_check, _pressed, _released of one key as three flags.
    static std::vector<double> InCheck7_KeyEdges(int32_t key)
    {
        return {InCheck7_Real("keyboard_check", {Num(key)}), InCheck7_Real("keyboard_check_pressed", {Num(key)}),
                InCheck7_Real("keyboard_check_released", {Num(key)})};
    }
};

// A virtual key deleted, or emptied by the room's end, under a resting finger
// releases its key at the next step, and a key added in its place starts with
// a press of its own.
TEST_F(InCheck7Input, VirtualKeyGoneUnderAFingerReleasesItsKey)
{
    const std::vector<double> pressed{0, 1, 0}, held{1, 0, 0}, released{0, 0, 1}, idle{0, 0, 0};
    IO_OnPointer(1, IO_POINTER_DOWN, 10, 10, 5);
    for (bool byRoomEnd : {false, true}) {
        const double handle = InCheck7_Real("virtual_key_add", {Num(0), Num(0), Num(50), Num(50), Num('Q')});
        ASSERT_GE(handle, 1);
        Step();
        EXPECT_EQ(InCheck7_KeyEdges('Q'), pressed) << byRoomEnd;
        Step();
        EXPECT_EQ(InCheck7_KeyEdges('Q'), held) << byRoomEnd;
        if (byRoomEnd) IO_ResetVirtualKeys();
        else CallBuiltin("virtual_key_delete", {Num(handle)});
        Step();
        EXPECT_EQ(InCheck7_KeyEdges('Q'), released) << byRoomEnd;
        Step();
        EXPECT_EQ(InCheck7_KeyEdges('Q'), idle) << byRoomEnd;
    }
    EXPECT_FALSE(g_ErrorFlag);
}

// A pointer whose GUI position lies past the integer range (a GUI offset far
// out) touches no key, not one at the other end of the range.
TEST_F(InCheck7Input, PointerPastTheGuiRangeTouchesNoKey)
{
    // The window's back buffer, as a shown game has it.
    struct BackBuffer {
        int32_t w = g_Render.display.backBufferWidth, h = g_Render.display.backBufferHeight;
        ~BackBuffer() { g_Render.display.backBufferWidth = w, g_Render.display.backBufferHeight = h; }
    } kept;
    g_Render.display.backBufferWidth = 320, g_Render.display.backBufferHeight = 240;
    for (double offset : {-3e9, 3e9}) {
        CallBuiltin("display_set_gui_maximise", {Num(1), Num(1), Num(offset)});
        float gx = 0, gy = 0;
        IO_WindowToGUI(10, 10, &gx, &gy);
        ASSERT_GT(std::fabs(gx), 2.2e9f) << offset;
        const double farLeft = InCheck7_Real("virtual_key_add", {Num(-2147483648.0), Num(0), Num(1000), Num(1000), Num('L')});
        const double farRight = InCheck7_Real("virtual_key_add", {Num(2147482647.0), Num(0), Num(1000), Num(1000), Num('R')});
        IO_OnPointer(1, IO_POINTER_DOWN, 10, 10, 5);
        Step();
        EXPECT_EQ(InCheck7_Real("keyboard_check", {Num(1)}), 0) << offset;
        EXPECT_EQ(InCheck7_Real("keyboard_check_pressed", {Num(1)}), 0) << offset;
        IO_OnPointer(1, 0, 10, 10, 0);
        CallBuiltin("virtual_key_delete", {Num(farLeft)});
        CallBuiltin("virtual_key_delete", {Num(farRight)});
        Step();
    }
}

// A key goes up as the code it went down as: a map changed or undone while
// it is held leaves no code held for ever.
TEST_F(InCheck7Input, KeyReleasedAfterItsMapChangedLetsGoOfItsCode)
{
    for (double later : {-1.0, 67.0, 300.0}) {
        CallBuiltin("keyboard_set_map", {Num('A'), Num('B')});
        Push(Key(true, SDL_SCANCODE_A));
        Step();
        ASSERT_EQ(InCheck7_KeyEdges('B'), (std::vector<double>{1, 1, 0})) << later;
        if (later < 0) CallBuiltin("keyboard_unset_map", {});
        else CallBuiltin("keyboard_set_map", {Num('A'), Num(later)});
        Push(Key(false, SDL_SCANCODE_A));
        Step();
        EXPECT_EQ(InCheck7_KeyEdges('B'), (std::vector<double>{0, 0, 1})) << later;
        EXPECT_EQ(InCheck7_Real("keyboard_check", {Num(1)}), 0) << later;
        EXPECT_EQ(IO_GetKeyboardKey(), 0) << later;
        // Pressed again, it goes down under the map of now.
        Push(Key(true, SDL_SCANCODE_A));
        Push(Key(false, SDL_SCANCODE_A));
        Step();
        const int32_t now = later < 0 ? 'A' : static_cast<int32_t>(later);
        if (now < IO_KEY_COUNT) {
            EXPECT_EQ(InCheck7_KeyEdges(now), (std::vector<double>{0, 1, 1})) << later;
        }
        EXPECT_EQ(InCheck7_KeyEdges('B'), (std::vector<double>{0, 0, 0})) << later;
        CallBuiltin("keyboard_unset_map", {});
    }
}

// The header's reserved word is 0 in every recording, also in one made after
// a file whose word is not 0 was played back.
TEST_F(InCheck7Input, RecordingAfterAPlaybackKeepsItsReservedWordZero)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("ostrel_incheck7_" + std::to_string(getpid()));
    fs::create_directories(root);
    LoadSave_SetSaveFolder(root.c_str());
    LoadSave_SetBundleFolder(root.c_str());
    IORecorder_Reset();
    constexpr size_t kReservedAt = 19 * 4;
    // The unpacked bytes of a saved recording.
    const auto unpacked = [&root](const char* name) {
        std::ifstream in(root / name, std::ios::binary);
        const std::vector<uint8_t> packed{std::istreambuf_iterator<char>(in), {}};
        std::vector<uint8_t> bytes(1 << 16);
        uLongf n = bytes.size();
        EXPECT_EQ(uncompress(bytes.data(), &n, packed.data(), packed.size()), Z_OK) << name;
        bytes.resize(n);
        return bytes;
    };
    CallBuiltin("vtk_record_input_playback", {testval::Num(IORECORDER_KEYBOARD)});
    Step();
    CallBuiltin("vtk_save_input_playback", {testval::Str("first.rec")});
    std::vector<uint8_t> bytes = unpacked("first.rec");
    ASSERT_GT(bytes.size(), kReservedAt + 4);
    const int32_t odd = 7;
    std::memcpy(bytes.data() + kReservedAt, &odd, 4);
    std::vector<uint8_t> packed(compressBound(bytes.size()));
    uLongf n = packed.size();
    ASSERT_EQ(compress(packed.data(), &n, bytes.data(), bytes.size()), Z_OK);
    std::ofstream(root / "odd.rec", std::ios::binary).write(reinterpret_cast<const char*>(packed.data()), n);

    CallBuiltin("vtk_input_playback", {testval::Str("odd.rec")});
    for (int32_t i = 0; i < 3 && IORecorder_IsPlaying(); ++i) Step();
    ASSERT_FALSE(IORecorder_IsPlaying());
    CallBuiltin("vtk_record_input_playback", {testval::Num(IORECORDER_KEYBOARD)});
    Step();
    CallBuiltin("vtk_save_input_playback", {testval::Str("second.rec")});
    bytes = unpacked("second.rec");
    ASSERT_GT(bytes.size(), kReservedAt + 4);
    int32_t reserved = -1;
    std::memcpy(&reserved, bytes.data() + kReservedAt, 4);
    EXPECT_EQ(reserved, 0);

    IORecorder_Reset();
    Http_ProcessResponses();
    LoadSave_SetSaveFolder(nullptr);
    LoadSave_SetBundleFolder(nullptr);
    fs::remove_all(root);
}

}  // namespace
