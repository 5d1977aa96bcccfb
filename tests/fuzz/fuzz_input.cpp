// Fuzz target: the readers of input files. The first byte picks the reader,
// the rest is the file:
//   0  a "-playback" file of frame blocks, played by the input step as the
//      command line starts it, each frame read back by the built-in variables;
//   1  a vtk_input_playback recording (zlib-packed header and frame records),
//      loaded by the built-in and played by the input step to its end;
//   2  a pad mapping file in the gamecontrollerdb.txt form, added by
//      gamepad_add_hardware_mapping_from_file and listed again;
//   3  one mapping line, added by gamepad_add_hardware_mapping_from_string,
//      set on a pad by gamepad_test_mapping and driven by a frame of raw values.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzBuiltins.h"
#include "input/IO_Gamepad.h"
#include "input/IO_GamepadMapping.h"
#include "input/IO_Main.h"
#include "input/IO_Record.h"
#include "input/IO_Recorder.h"
#include "input/IO_State.h"

namespace {

constexpr const char* kFrameVariables[] = {"keyboard_string", "keyboard_lastchar", "keyboard_key",
                                           "keyboard_lastkey", "mouse_button",      "mouse_lastbutton"};
constexpr int32_t kPlaybackName = 0, kRecorderName = 1, kMappingName = 2;
constexpr const char* kFileNames[] = {"input.rec", "input.vtk", "gamecontrollerdb.txt"};
constexpr int32_t kMaxSteps = 64;

// What a game reads of the frame state each step.
void FuzzInput_ReadFrame()
{
    for (const char* name : kFrameVariables) {
        RValue v;
        RValue_InitUndefined(&v);
        Variable_GetBuiltIn(nullptr, Variable_BuiltIn_Find(name), 0, &v);
        RValue_Release(&v);
    }
    for (int key : {1, 0x41, 0xA0})
        for (const char* check : {"keyboard_check", "keyboard_check_pressed", "keyboard_check_released"})
            Fuzz_Call(check, {key});
    for (int button : {1, 2, 3}) Fuzz_Call("mouse_check_button", {button});
}

std::string FuzzInput_Path(int32_t which) { return Fuzz_Folder() + "/save/" + kFileNames[which]; }

void FuzzInput_Playback(const uint8_t* data, size_t size)
{
    Fuzz_WriteSaveFile(kFileNames[kPlaybackName], data, size);
    IO_Init(nullptr, FuzzInput_Path(kPlaybackName).c_str());
    const size_t frames = size / IO_FRAME_RECORD_BYTES + 2;
    for (size_t f = 0; f < frames && f < kMaxSteps; ++f) {
        IO_StartStep();
        FuzzInput_ReadFrame();
    }
    IO_End();
}

void FuzzInput_Recorder(const uint8_t* data, size_t size)
{
    Fuzz_WriteSaveFile(kFileNames[kRecorderName], data, size);
    IO_Init(nullptr, nullptr);
    Fuzz_Call("vtk_input_playback", {kFileNames[kRecorderName]});
    for (int32_t step = 0; step < kMaxSteps && IORecorder_IsPlaying(); ++step) {
        IO_StartStep();
        FuzzInput_ReadFrame();
    }
    IO_End();
    IORecorder_Reset();
    // The end of the playback is an asynchronous event.
    Http_ProcessResponses();
}

void FuzzInput_MappingFile(const uint8_t* data, size_t size)
{
    Fuzz_WriteSaveFile(kFileNames[kMappingName], data, size);
    Fuzz_Call("gamepad_add_hardware_mapping_from_file", {kFileNames[kMappingName]});
    Fuzz_Call("gamepad_get_hardware_mappings", {});
}

void FuzzInput_MappingLine(const uint8_t* data, size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    Fuzz_Call("gamepad_add_hardware_mapping_from_string", {line});
    Fuzz_Call("gamepad_get_hardware_mappings", {});
    // A mapped slot (after the four standard ones) reads its raw values through the line.
    const int slot = GAMEPAD_STANDARD_SLOTS;
    Fuzz_Call("gamepad_test_mapping", {slot, line});
    Fuzz_Call("gamepad_get_mapping", {slot});
    float axes[GAMEPAD_MAPPED_AXES], buttons[GAMEPAD_MAPPED_BUTTONS];
    int32_t hats[4] = {1, 2, 4, 8};
    for (int32_t i = 0; i < GAMEPAD_MAPPED_AXES; ++i) axes[i] = (i % 3) - 1.0f;
    for (int32_t i = 0; i < GAMEPAD_MAPPED_BUTTONS; ++i) buttons[i] = static_cast<float>(i % 2);
    Gamepad_UpdateMappedDevice(Gamepad_Get(slot), axes, GAMEPAD_MAPPED_AXES, buttons, GAMEPAD_MAPPED_BUTTONS, hats, 4);
    Fuzz_Call("gamepad_remove_mapping", {slot});
}

void FuzzInput_Start()
{
    Fuzz_StartEngine();
    static bool started = false;
    if (started) return;
    started = true;
    if (Gamepad_Count() == 0) Gamepad_CreateSlots(GAMEPAD_MAPPED_SLOTS);
    std::atexit(Gamepad_Shutdown);
}

// A frame state with keys, text, buttons and the mouse set.
void FuzzInput_SetFrame(int32_t n)
{
    IOFrameState& s = IO_Frame();
    s.keyHeld[0x41 + n] = 1;
    s.keyPressed[0x41 + n] = 1;
    s.lastKey = s.currentKey = 0x41 + n;
    s.lastChar = 'a' + n;
    for (int32_t i = 0; i <= n; ++i) s.keyboardString[i] = i == 1 ? 0x263A : 'a' + static_cast<uint32_t>(i);
    s.keyboardString[n + 1] = 0;
    s.mouseHeld[0] = 1;
    s.currentButton[0] = s.lastButton[0] = 1;
    s.mouseX = s.deviceX[0] = 10 * n;
    s.mouseY = s.deviceY[0] = 20 * n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput_Start();
    if (size < 1) return 0;
    // One copy of exactly the file, so that a read past its end is caught.
    const std::vector<uint8_t> file(data + 1, data + size);
    switch (data[0] % 4) {
    case 0: FuzzInput_Playback(file.data(), file.size()); break;
    case 1: FuzzInput_Recorder(file.data(), file.size()); break;
    case 2: FuzzInput_MappingFile(file.data(), file.size()); break;
    default: FuzzInput_MappingLine(file.data(), file.size()); break;
    }
    Gamepad_ClearMappings();
    Fuzz_EndInput();
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzTarget_Seeds()
{
    FuzzInput_Start();
    std::vector<std::vector<uint8_t>> seeds;
    // Three frames written by the command line's recorder.
    IOFileRecord_Open(FuzzInput_Path(kPlaybackName).c_str(), nullptr);
    for (int32_t n = 0; n < 3; ++n) {
        FuzzInput_SetFrame(n);
        IOFileRecord_WriteFrame();
    }
    IOFileRecord_Close();
    seeds.push_back(Fuzz_Seed({0}, Fuzz_ReadSaveFile(kFileNames[kPlaybackName])));
    // Recordings of the buffer recorder with each set of parts.
    for (int flags : {IORECORDER_MOUSE | IORECORDER_KEYBOARD, IORECORDER_ALL_DEVICES}) {
        IO_Clear();
        Fuzz_Call("vtk_record_input_playback", {flags});
        for (int32_t n = 0; n < 3; ++n) {
            FuzzInput_SetFrame(n);
            IORecorder_RecordFrame();
        }
        Fuzz_Call("vtk_save_input_playback", {kFileNames[kRecorderName]});
        seeds.push_back(Fuzz_Seed({1}, Fuzz_ReadSaveFile(kFileNames[kRecorderName])));
        IORecorder_Reset();
    }
    IO_Clear();
    // The built-in list as the table writes its lines back.
    Gamepad_LoadMappings();
    RValue all;
    Fuzz_Call("gamepad_get_hardware_mappings", {}, &all);
    const std::string text = RValue_GetText(&all) ? RValue_GetText(&all) : "";
    RValue_Release(&all);
    Gamepad_ClearMappings();
    seeds.push_back(Fuzz_Seed({2}, Fuzz_Bytes("# pads\r\n" + text)));
    seeds.push_back(Fuzz_Seed({3}, Fuzz_Bytes(text.substr(0, text.find('\n')))));
    seeds.push_back(Fuzz_Seed({3}, Fuzz_Bytes("03000000790000000600000000000000,Pad,a:b2,leftx:+a0,-leftx:-a0,"
                                                    "lefty:a1~,dpup:h0.1,+righty:b5,back:h1.8,platform:Windows,")));
    return seeds;
}
