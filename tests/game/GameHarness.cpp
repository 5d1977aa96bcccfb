#include "GameHarness.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "GLDriver.h"
#include "TestValues.h"
#include "audio/Audio_Clock.h"
#include "core/Code_Function.h"
#include "core/GC.h"
#include "core/Variable_BuiltIn.h"
#include "input/IO_Gamepad.h"
#include "input/IO_Main.h"
#include "link/Game_Link.h"
#include "platform/MemoryManager.h"
#include "platform/Window_State.h"
#include "render/Graphics_PixelCopy.h"
#include "runner/Run_Main.h"
#include "runner/Run_Room.h"
#include "runner/Run_RoomTable.h"
#include "runner/Run_Startup.h"
#include "text/Graphics_Text.h"

double GameHarness_Real(const char* name, std::vector<RValue> args)
{
    RValue r = CallBuiltin(name, std::move(args));
    const double d = (r.kind & KIND_MASK) == VALUE_UNDEFINED ? std::nan("") : RValue_AsReal(&r);
    RValue_Release(&r);
    return d;
}

using testval::Num;
using testval::Str;

// One SDL virtual joystick the harness attached, open so that its buttons
// and axes can be set.
struct GameHarness::VirtualPad {
    SDL_Joystick* joystick = nullptr;
    SDL_JoystickID id = -1;
};

namespace {

// The standard layout's buttons as SDL's controller buttons; the triggers
// (10, 11) are axes.
constexpr SDL_GameControllerButton kHarnessPadButtons[16] = {
    SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_BUTTON_INVALID,
    SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y};
constexpr SDL_GameControllerAxis kHarnessPadAxes[4] = {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY,
                                                       SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY};

Sint16 Harness_AxisValue(float v) { return static_cast<Sint16>(std::clamp(v, -1.0f, 1.0f) * 32767.0f); }

// The started game, for the report when the process exits under it (an
// unhandled script exception ends the process through exit()).
const GameHarness* s_harnessRunning = nullptr;

void Harness_WriteErrors(const std::string& lines, const char* how)
{
    if (lines.empty()) return;
    fprintf(stderr, "The game %s with these error lines:\n%s", how, lines.c_str());
    if (lines.back() != '\n') fputc('\n', stderr);
    fflush(stderr);
}

void Harness_ReportAtExit()
{
    if (s_harnessRunning) Harness_WriteErrors(s_harnessRunning->ErrorLines(), "exited the process");
}

// Where the text draws of the started game go.
std::vector<std::string>* s_harnessTexts = nullptr;

void Harness_TextDrawn(const char* text)
{
    if (s_harnessTexts) s_harnessTexts->emplace_back(text);
}

}  // namespace

GameHarness::GameHarness(TFillCompiledLink link) : m_link(link ? link : Game_FillCompiledLink) {}

GameHarness::~GameHarness()
{
    Stop();
    DetachAllPads();
    if (m_joystickStarted) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

bool GameHarness::Start(const std::string& dataFile, const std::string& switches, bool realClock)
{
    // A run still going ends first: its silent audio thread reads the clock
    // this start replaces.
    if (m_running) Stop();
    // A headless run makes no GL context.
    if (switches.find("-headless") == std::string::npos) GLDriver_Pin();
    // The capture of an earlier run goes first: it puts the consoles back as
    // it found them, which must not undo the new capture.
    m_console.reset();
    m_console = std::make_unique<ConsoleCapture>();
    Run_SetCompiledLinkSource(m_link);
    Run_SetFrameClock(realClock ? nullptr : &m_clock);
    if (!realClock) {
        // Every run starts at the same time, so that two runs of one input match.
        m_clock.now = VirtualFrameClock().now;
        m_audioClock = std::make_unique<AudioVirtualClock>(m_clock.now * 1000);
        m_audioClock->silentOutput = true;
        AudioClock_Set(m_audioClock.get());
    }
    static const bool s_atExit = (std::atexit(Harness_ReportAtExit), true);
    (void)s_atExit;
    s_harnessRunning = this;
    m_texts.clear();
    s_harnessTexts = &m_texts;
    g_TextDrawnHook = Harness_TextDrawn;
    m_frames = 0;
    m_endReported = false;
    const std::string folder = dataFile.substr(0, dataFile.find_last_of('/') + 1);
    m_running = Run_Begin((folder + "ostrel").c_str(), "-game \"" + dataFile + "\" " + switches);
    // The off-screen window never gets the focus a shown window gets from the
    // desktop; the game is played as in the foreground.
    if (m_running) g_SharedRunnerBlock.focus = 1;
    // Games drawn or not collect as a played game does: "-headless" alone
    // would switch the collector off for the whole run.
    if (m_running) g_GCSettings.headless = false;
    else Harness_WriteErrors(ErrorLines(), "did not start");
    return m_running;
}

void GameHarness::Stop()
{
    if (m_running) Run_End();
    m_running = false;
    if (s_harnessRunning == this) s_harnessRunning = nullptr;
    if (s_harnessTexts == &m_texts) {
        g_TextDrawnHook = nullptr;
        s_harnessTexts = nullptr;
    }
    // The devices of the run are closed: sound goes back to the system's time.
    AudioClock_Set(nullptr);
    m_audioClock.reset();
    Run_SetFrameClock(nullptr);
    // The next game in this process starts without the pads of this one.
    DetachAllPads();
}

void GameHarness::DrawEvents(bool on) { GameHarness_Real("draw_enable_drawevent", {Num(on ? 1 : 0)}); }

void GameHarness::Advance(int64_t microseconds) { m_clock.now += std::max<int64_t>(microseconds, 0); }

bool GameHarness::SettleWindow(int32_t limit)
{
    for (int32_t i = 0; i < limit && DisplayChangeCountdown != 0; ++i) Step();
    return DisplayChangeCountdown == 0;
}

bool GameHarness::Step(int32_t frames)
{
    for (int32_t i = 0; i < frames && m_running; ++i) {
        ++m_frames;
        // Each frame takes its share of a second at the frame rate, as the
        // pacing's sleep or the display's wait would make it take.
        m_clock.now += 1000000 / std::max(g_RunState.frame.targetRate, 1);
        SyncAudio();
        m_texts.clear();
        if (!Run_Step()) {
            if (!m_endReported) Harness_WriteErrors(ErrorLines(), "ended");
            m_endReported = true;
            return false;
        }
    }
    return m_running;
}

void GameHarness::SyncAudio()
{
    if (!m_audioClock) return;
    const int64_t behind = m_clock.now * 1000 - m_audioClock->NowNs();
    if (behind > 0) m_audioClock->Advance(behind);
}

// Game code's `score`, `lives` and `health` are the built-in globals of those
// names, which the variable_global_* calls do not reach.
double GameHarness::GlobalReal(const char* name)
{
    const int32_t id = Variable_BuiltIn_Find(name);
    if (id < 0) return GameHarness_Real("variable_global_get", {Str(name)});
    RValue v;
    RValue_InitUnset(&v);
    if (!Variable_GetBuiltIn(nullptr, id, 0, &v)) return std::nan("");
    const double d = (v.kind & KIND_MASK) == VALUE_UNDEFINED ? std::nan("") : RValue_AsReal(&v);
    RValue_Release(&v);
    return d;
}

void GameHarness::SetGlobal(const char* name, double value)
{
    const int32_t id = Variable_BuiltIn_Find(name);
    if (id < 0) {
        GameHarness_Real("variable_global_set", {Str(name), Num(value)});
        return;
    }
    RValue v = Num(value);
    Variable_SetBuiltIn(nullptr, id, 0, &v);
}

std::vector<int32_t> GameHarness::Instances(const char* object)
{
    const double index = GameHarness_Real("asset_get_index", {Str(object)});
    std::vector<int32_t> ids;
    if (index < 0) return ids;
    const int32_t n = static_cast<int32_t>(GameHarness_Real("instance_number", {Num(index)}));
    for (int32_t i = 0; i < n; ++i)
        ids.push_back(static_cast<int32_t>(
            GameHarness_Real("instance_find", {Num(index), Num(i)})));
    return ids;
}

int32_t GameHarness::Count(const char* object) { return static_cast<int32_t>(Instances(object).size()); }

double GameHarness::InstanceReal(int32_t id, const char* variable)
{
    return GameHarness_Real("variable_instance_get", {Num(id), Str(variable)});
}

int32_t GameHarness::Create(const char* object, double x, double y, double depth)
{
    const double index = GameHarness_Real("asset_get_index", {Str(object)});
    return static_cast<int32_t>(GameHarness_Real(
        "instance_create_depth", {Num(x), Num(y), Num(depth), Num(index)}));
}

int32_t GameHarness::Room() { return g_RunState.roomIndex; }

std::string GameHarness::RoomName() { return Room_GetName(g_RunState.roomIndex); }

std::string GameHarness::Console() const
{
    if (!m_console) return "";
    return std::string(m_console->error.Text()) + m_console->release.Text() + m_console->debug.Text();
}

std::string GameHarness::ErrorConsole() const { return m_console ? m_console->error.Text() : ""; }
std::string GameHarness::ReleaseConsole() const { return m_console ? m_console->release.Text() : ""; }

std::string GameHarness::ErrorLines() const
{
    // The runner's start-up notices share the error console with real errors.
    static const char* const notices[] = {"Setting scheduler resolution", "Unsetting previous scheduler resolution",
                                          "DirectX11: Using hardware device",
                                          "Vsync timing not supported",
                                          // focus loss: os_is_paused for one frame
                                          "Pause event has been"};
    std::string out;
    const std::string all = ErrorConsole();
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find('\n', at);
        end = end == std::string::npos ? all.size() : end + 1;
        const std::string line = all.substr(at, end - at);
        bool notice = false;
        for (const char* n : notices) notice = notice || line.rfind(n, 0) == 0;
        if (!notice) out += line;
        at = end;
    }
    // An error the game cannot go on from is reported on the release console
    // as well, and there only when headless (no error dialog is shown). Its
    // report runs over several lines, up to the next report or the end.
    const std::string release = ReleaseConsole();
    static const char kReported[] = "ERROR!!! :: ";
    for (size_t at = release.find(kReported); at != std::string::npos;) {
        size_t next = release.find(kReported, at + 1);
        while (next != std::string::npos && release[next - 1] != '\n') next = release.find(kReported, next + 1);
        if (at == 0 || release[at - 1] == '\n') out += release.substr(at, next == std::string::npos ? next : next - at);
        at = next;
    }
    return out;
}

uint32_t GameHarness::Pixel(int32_t x, int32_t y)
{
    int32_t format = 0;
    uint8_t* p = GR_Screen_ReadPixels(x, y, 1, 1, &format);
    if (p == nullptr) return 0;
    uint32_t v = 0;
    memcpy(&v, p, 4);
    MEM_FREE(p);
    return v;
}

void GameHarness::KeyDown(int32_t key) { IO_OnKeyDown(key, 0, false); }
void GameHarness::KeyUp(int32_t key) { IO_OnKeyUp(key, 0); }

int32_t GameHarness::AttachPad(const char* name, bool controller)
{
    if (!m_joystickStarted) {
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return -1;
        m_joystickStarted = true;
    }
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = controller ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = controller ? SDL_CONTROLLER_AXIS_MAX : 2;
    desc.nbuttons = controller ? SDL_CONTROLLER_BUTTON_MAX : 4;
    desc.name = name;
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    if (device < 0) return -1;
    auto pad = std::make_unique<VirtualPad>();
    pad->joystick = SDL_JoystickOpen(device);
    if (pad->joystick == nullptr) {
        SDL_JoystickDetachVirtual(device);
        return -1;
    }
    pad->id = SDL_JoystickInstanceID(pad->joystick);
    m_pads.push_back(std::move(pad));
    return static_cast<int32_t>(m_pads.size()) - 1;
}

void GameHarness::DetachPad(int32_t handle)
{
    if (handle < 0 || static_cast<size_t>(handle) >= m_pads.size() || !m_pads[static_cast<size_t>(handle)]) return;
    VirtualPad& pad = *m_pads[static_cast<size_t>(handle)];
    SDL_JoystickClose(pad.joystick);
    // Device indices move as devices come and go: the pad is found by its id.
    for (int device = 0; device < SDL_NumJoysticks(); ++device)
        if (SDL_JoystickGetDeviceInstanceID(device) == pad.id) SDL_JoystickDetachVirtual(device);
    m_pads[static_cast<size_t>(handle)].reset();
    std::erase(m_standardPads, handle);
}

void GameHarness::DetachAllPads()
{
    for (size_t i = 0; i < m_pads.size(); ++i) DetachPad(static_cast<int32_t>(i));
    m_pads.clear();
    m_standardPads.clear();
}

GameHarness::VirtualPad* GameHarness::StandardPad(int32_t slot)
{
    if (slot < 0 || slot >= GAMEPAD_STANDARD_SLOTS) return nullptr;
    while (static_cast<int32_t>(m_standardPads.size()) <= slot) {
        const int32_t handle = AttachPad("Harness Pad", true);
        if (handle < 0) return nullptr;
        m_standardPads.push_back(handle);
    }
    return m_pads[static_cast<size_t>(m_standardPads[static_cast<size_t>(slot)])].get();
}

void GameHarness::PadButton(int32_t slot, int32_t button, bool down)
{
    if (button < 0 || button >= GAMEPAD_STANDARD_BUTTONS) return;
    VirtualPad* pad = StandardPad(slot);
    if (pad == nullptr) return;
    if (button == 10 || button == 11) {
        const SDL_GameControllerAxis trigger = button == 10 ? SDL_CONTROLLER_AXIS_TRIGGERLEFT : SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
        SDL_JoystickSetVirtualAxis(pad->joystick, trigger, down ? SDL_JOYSTICK_AXIS_MAX : 0);
        return;
    }
    SDL_JoystickSetVirtualButton(pad->joystick, kHarnessPadButtons[button], down ? 1 : 0);
}

void GameHarness::PadAxis(int32_t slot, int32_t axis, float value)
{
    if (axis < 0 || axis >= GAMEPAD_STANDARD_AXES) return;
    VirtualPad* pad = StandardPad(slot);
    if (pad == nullptr) return;
    // SDL reads down as positive on the vertical axes.
    const float sdlValue = axis == 1 || axis == 3 ? -value : value;
    SDL_JoystickSetVirtualAxis(pad->joystick, kHarnessPadAxes[axis], Harness_AxisValue(sdlValue));
}
