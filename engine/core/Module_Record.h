// What one engine folder brings to the runner, as data: the per-pass reset,
// what it starts before the data file is read, its chunk readers, the bodies
// of its built-in functions and variables, the hooks it fills in lower
// modules, and the frame phases it runs. The runner walks one constant list
// of these records (runner/Run_Modules.cpp); a record names only what it has.
#pragma once

#include <cstdint>
#include <span>

// The places in the frame where a module's work runs, in frame order. The
// runner's game step names each one where it runs it.
enum class FramePhase : uint8_t {
    AudioTick,     // once a frame before the step: the audio tick and its events
    Input,         // the step's pressed / released state
    Layers,        // layer scrolling and element animation
    Keyboard,      // keyboard events
    Joystick,      // joystick events
    Mouse,         // mouse events
    Effects,       // the layer effects' step
    HttpReplies,   // finished asynchronous requests delivered
    Particles,     // every particle system, after the End Step events
    AfterBatch,    // after every event batch: work polled on the main thread
    TextureLoads,  // before the draw: the texture load manager's pass
    Draw,          // the room draw
    Video,         // after the draw: the video player's volume, sound and state
    Count
};

// What a phase is given: the step's delta time and the game speed, both read
// when the phase runs.
struct FrameContext {
    int64_t stepDeltaUs;
    double fps;
};
using FramePhaseRun = void (*)(const FrameContext& frame);

struct ModulePhase {
    FramePhase phase;
    FramePhaseRun run;
};

struct ModuleRecord {
    const char* name;  // the folder
    // Once per pass, at pre-initialisation.
    void (*reset)() = nullptr;
    // Before the data file is read: the module's tables made ready.
    void (*start)() = nullptr;
    // Enters the module's readers of the data file's second pass.
    void (*chunkReaders)() = nullptr;
    // Attaches the bodies of the module's built-in functions by name.
    void (*attachFunctions)() = nullptr;
    // Attaches the accessors of the module's built-in variables by name.
    void (*attachVariables)() = nullptr;
    // Fills the hooks that lower modules keep for this one.
    void (*wireHooks)() = nullptr;
    std::span<const ModulePhase> phases = {};
};
