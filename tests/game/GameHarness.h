// The whole game in-process: the runner started on a data file with SDL's
// off-screen video and dummy audio, frames stepped one by one on a virtual
// clock, and the questions whole-game tests ask of the running game (globals,
// instances by object name, the room, the consoles' lines, pixels) and the
// input they give it (keys, pad buttons and axes).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Code_Link.h"
#include "core/RValue.h"
#include "runner/Run_Frame.h"

struct ConsoleCapture;
class AudioVirtualClock;

class GameHarness {
public:
    // The game's own link record unless a test game brings its own.
    explicit GameHarness(TFillCompiledLink link = nullptr);
    ~GameHarness();

    // Starts the runner on the file with extra command-line switches
    // ("-record f", "-playback f", "-headless"); realClock: frames paced by
    // the system clock instead of the virtual one. On the virtual clock sound
    // is consumed by the silent device on virtual time too, each frame's
    // share of it, so a sound lasts the same frames on every run.
    bool Start(const std::string& dataFile, const std::string& switches = "", bool realClock = false);
    void Stop();
    // Runs frames; false once the game has ended. A run that ends with error
    // lines writes them to stderr (so does one that exits the process).
    bool Step(int32_t frames = 1);
    int64_t Frames() const { return m_frames; }
    // The next frame starts this much later on the virtual clock (one long frame).
    void Advance(int64_t microseconds);
    // Draw events off (or on again) from the next frame, as
    // draw_enable_drawevent does: for runs that read no pixel and no drawn
    // text and need no draw event's work. Every start draws again.
    void DrawEvents(bool on);
    // Steps until a pending window change (full screen, size) has been applied;
    // false after the limit.
    bool SettleWindow(int32_t limit = 30);

    double GlobalReal(const char* name);
    void SetGlobal(const char* name, double value);

    // Instances of the object (and its children) in creation order, by id.
    std::vector<int32_t> Instances(const char* object);
    int32_t Count(const char* object);
    double InstanceReal(int32_t id, const char* variable);
    int32_t Create(const char* object, double x, double y, double depth = 0);

    int32_t Room();
    std::string RoomName();

    // Every line written to the error, release and debug consoles since Start.
    std::string Console() const;
    // The error console's lines alone.
    std::string ErrorConsole() const;
    // The release console's lines alone (the game's show_debug_message too).
    std::string ReleaseConsole() const;
    // The error console without the runner's start-up notices.
    std::string ErrorLines() const;

    // RGBA of the frame target at (x, y) in window pixels (red in the low byte).
    uint32_t Pixel(int32_t x, int32_t y);
    // The texts the game drew (draw_text and its forms, seen or not) in the
    // last frame stepped, in drawing order.
    const std::vector<std::string>& TextsDrawn() const { return m_texts; }

    // Virtual-key codes, as the window gives them.
    void KeyDown(int32_t key);
    void KeyUp(int32_t key);
    // Pad slot 0-3: a connected pad's button (0-15) or axis (0-3) in the
    // standard layout (triggers are buttons 10 and 11, up reads positive).
    // The pads are SDL virtual game controllers, attached for slots 0 to
    // `slot` on first use, so the input goes through the gamepad back-end:
    // a pad attached now is read from the next frame on.
    void PadButton(int32_t slot, int32_t button, bool down);
    void PadAxis(int32_t slot, int32_t axis, float value);
    // Attaches an SDL virtual joystick of that name: a game controller SDL
    // maps (a standard pad) or a plain joystick; its handle for DetachPad, -1
    // when SDL refuses. Every pad is detached at Stop.
    int32_t AttachPad(const char* name, bool controller);
    void DetachPad(int32_t handle);

private:
    struct VirtualPad;
    VirtualPad* StandardPad(int32_t slot);
    void DetachAllPads();

    TFillCompiledLink m_link;
    std::vector<std::unique_ptr<VirtualPad>> m_pads;
    // The virtual controllers that stand for standard slots 0-3, in slot order.
    std::vector<int32_t> m_standardPads;
    bool m_joystickStarted = false;
    // Brings the audio clock to the frame clock's time.
    void SyncAudio();

    VirtualFrameClock m_clock;
    std::unique_ptr<AudioVirtualClock> m_audioClock;
    std::unique_ptr<ConsoleCapture> m_console;
    std::vector<std::string> m_texts;
    bool m_running = false;
    bool m_endReported = false;
    int64_t m_frames = 0;
};

// Calls a built-in by name, as compiled code does, for its value as a number
// (NaN when it gives undefined).
double GameHarness_Real(const char* name, std::vector<RValue> args);
