#include "GameHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "GLDriver.h"
#include "TestValues.h"
#include "core/Code_Function.h"
#include "core/Variable_BuiltIn.h"
#include "input/IO_Gamepad.h"
#include "input/IO_Main.h"
#include "link/Game_Link.h"
#include "platform/MemoryManager.h"
#include "graphics/Graphics_PixelCopy.h"
#include "runner/Run_Main.h"
#include "runner/Run_Process.h"
#include "runner/Run_Room.h"
#include "runner/Runner_Assets.h"

double GameHarness_Real(const char* name, std::vector<RValue> args)
{
    RValue r = CallBuiltin(name, std::move(args));
    const double d = (r.kind & KIND_MASK) == VALUE_UNDEFINED ? std::nan("") : RValue_AsReal(&r);
    RValue_Release(&r);
    return d;
}

using testval::Num;
using testval::Str;

GameHarness::GameHarness(TFillCompiledLink link) : m_link(link ? link : Game_FillCompiledLink) {}

GameHarness::~GameHarness() { Stop(); }

bool GameHarness::Start(const std::string& dataFile, const std::string& switches, bool realClock)
{
    GLDriver_Pin();
    m_console = std::make_unique<ConsoleCapture>();
    Run_SetCompiledLinkSource(m_link);
    Run_SetFrameClock(realClock ? nullptr : &m_clock);
    m_frames = 0;
    const std::string folder = dataFile.substr(0, dataFile.find_last_of('/') + 1);
    m_running = Run_Begin((folder + "ostrel").c_str(), "-game \"" + dataFile + "\" " + switches);
    return m_running;
}

void GameHarness::Stop()
{
    if (m_running) Run_End();
    m_running = false;
    Run_SetFrameClock(nullptr);
}

bool GameHarness::Step(int32_t frames)
{
    for (int32_t i = 0; i < frames && m_running; ++i) {
        ++m_frames;
        if (!Run_Step()) return false;
    }
    return m_running;
}

// Game code's `score`, `lives` and `health` are the built-in globals of those
// names, which the variable_global_* calls do not reach.
double GameHarness::GlobalReal(const char* name)
{
    const int32_t id = Variable_BuiltIn_Find(name);
    if (id < 0) return GameHarness_Real("variable_global_get", {Str(name)});
    RValue v;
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

int32_t GameHarness::Room() { return g_RunRoomIndex; }

std::string GameHarness::RoomName() { return Room_GetName(g_RunRoomIndex); }

std::string GameHarness::Console() const
{
    if (!m_console) return "";
    return std::string(m_console->error.Text()) + m_console->release.Text() + m_console->debug.Text();
}

std::string GameHarness::ErrorConsole() const { return m_console ? m_console->error.Text() : ""; }

std::string GameHarness::ErrorLines() const
{
    // The runner's start-up notices share the error console with real errors.
    static const char* const notices[] = {"Setting scheduler resolution", "DirectX11: Using hardware device",
                                          "Vsync timing not supported"};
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

void GameHarness::PadButton(int32_t slot, int32_t button, bool down)
{
    CGamepad* pad = Gamepad_Get(slot);
    if (pad == nullptr || button < 0 || button >= GAMEPAD_STANDARD_BUTTONS) return;
    pad->SetConnected(true);
    if (pad->m_buttons.size() <= static_cast<size_t>(button)) return;
    pad->m_buttons[static_cast<size_t>(button)] = down ? 1.0f : 0.0f;
}

void GameHarness::PadAxis(int32_t slot, int32_t axis, float value)
{
    CGamepad* pad = Gamepad_Get(slot);
    if (pad == nullptr || axis < 0 || axis >= GAMEPAD_STANDARD_AXES) return;
    pad->SetConnected(true);
    if (pad->m_axes.size() <= static_cast<size_t>(axis)) return;
    pad->m_axes[static_cast<size_t>(axis)] = value;
}
