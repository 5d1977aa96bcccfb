// A recorded run replays identically: keys move an instance, the random
// generator spawns others; the replay reads input only from the file.
#include <filesystem>

#include <SDL.h>

#include "../objects/Event_TestGame.h"
#include "GLDriver.h"
#include "input/Function_Input.h"
#include "input/IO_Events.h"
#include "input/IO_Main.h"
#include "input/IO_Record.h"
#include "platform/Random.h"
#include "sys/window/SysWindow.h"
#include "window/Window_Messages.h"

using namespace objtest;

namespace {

// Records 300 frames of a small game driven by keys and random numbers, then plays the file back
// and demands the same state after every frame. Restart gives both runs the same room, seed and
// cleared input; Frame then runs messages, input, keyboard events and step events in a fixed order
// and returns a snapshot. The score is a file-level variable, as the event functions have no
// fixture to keep it in, so Restart has to zero it.
double s_replayScore = 0;

// The player: arrows move it, space scores; each step may spawn an enemy.
void PlayerStep(CInstance* self, CInstance*)
{
    if (IO_KeyboardCheck(0x27)) self->m_x += 2;
    if (IO_KeyboardCheck(0x25)) self->m_x -= 2;
    if (IO_KeyboardCheckPressed(' ')) s_replayScore += 10;
    // Draws from the generator on every step, spawn or not, and once more for the position. One
    // wrong key or extra instance therefore shifts all later draws.
    if (Random_Int(8) == 0) Command_Create(1, static_cast<float>(Random_Int(320)), 0, 0, nullptr, nullptr);
}
void EnemyStep(CInstance* self, CInstance*) { self->m_y += 1 + static_cast<float>(Random_Int(3)); }
// Adds 0.5 per call, which a double holds exactly, so the scores can be compared with ==.
void AnyKey(CInstance*, CInstance*) { s_replayScore += 0.5; }

struct FrameSnapshot {
    std::vector<std::tuple<int32_t, float, float>> instances;  // in creation order
    RandomState random;
    double score;
    // Exact on purpose: positions have no tolerance, and the whole generator state counts, so a
    // divergence shows before it moves anything.
    bool operator==(const FrameSnapshot& o) const
    {
        return instances == o.instances && score == o.score && random.index == o.random.index &&
               std::memcmp(random.words, o.random.words, sizeof random.words) == 0;
    }
};

struct Replay : GameTest {
    std::filesystem::path file = std::filesystem::temp_directory_path() / ("ostrel_replay_" + std::to_string(getpid()));

    void SetUp() override
    {
        GLDriver_Pin();
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"player", -1, {{3, 0, PlayerStep}, {5, 1, AnyKey}}},
                              ObjectDef{"enemy", -1, {{3, 0, EnemyStep}}}}));
        g_WindowState = WindowState{};
        g_WindowSettings = WindowSettings{};
        SysWindow_ClearMessages();
        ASSERT_TRUE(Window_Create(320, 240));
        ProcessMessages();
    }
    void TearDown() override
    {
        // Ends the recording or playback before its file is removed below.
        IO_End();
        Window_Destroy();
        ProcessMessages();
        SysWindow_QuitVideo();
        SysWindow_ClearMessages();
        std::filesystem::remove(file);
        GameTest::TearDown();
    }
    // A fresh room, generator and input state.
    void Restart(const char* record, const char* playback)
    {
        delete room;
        room = new CRoom();
        g_RunRoom = room;
        UpdateActiveLists();
        s_replayScore = 0;
        Random_SetSeed(4242);
        // Needed between the runs: the right arrow goes down at frame 285 and would come up only
        // at 305, so the recording ends with it held.
        std::memset(&IO_Frame(), 0, sizeof IO_Frame());
        std::memset(&IO_Raw(), 0, sizeof IO_Raw());
        IO_ResetFirstStep();
        IO_Init(record, playback);
        Create(0, 160, 200);
    }
    FrameSnapshot Frame()
    {
        // Messages come first so that keys pushed before this call count in this very frame.
        ProcessMessages();
        IO_StartStep();
        HandleKeyboard();
        HandleStep(0);
        UpdateActiveLists();
        FrameSnapshot s;
        for (CInstance* i = room->m_active.first; i; i = i->m_roomNext)
            s.instances.emplace_back(i->m_objectIndex, i->m_x, i->m_y);
        Random_GetState(&s.random);
        s.score = s_replayScore;
        return s;
    }
    static void PushKey(bool down, SDL_Scancode sc)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(SysWindow_Handle());
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
        SDL_PushEvent(&e);
    }
};

TEST_F(Replay, ThreeHundredFramesReplayIdentically)
{
    const std::string path = file.string();
    Restart(path.c_str(), nullptr);
    std::vector<FrameSnapshot> recorded;
    for (int frame = 0; frame < 300; ++frame) {
        // Right is held for 20 of every 40 frames and left for 15 of every 60. At times they
        // overlap, as in frames 90-104, where the two moves cancel out.
        if (frame % 40 == 5) PushKey(true, SDL_SCANCODE_RIGHT);
        if (frame % 40 == 25) PushKey(false, SDL_SCANCODE_RIGHT);
        if (frame % 60 == 30) PushKey(true, SDL_SCANCODE_LEFT);
        if (frame % 60 == 45) PushKey(false, SDL_SCANCODE_LEFT);
        // Down and up within one frame, so the press must survive although the key is already
        // released when the step runs.
        if (frame % 17 == 3) {
            PushKey(true, SDL_SCANCODE_SPACE);
            PushKey(false, SDL_SCANCODE_SPACE);
        }
        recorded.push_back(Frame());
    }
    IO_End();
    // One block per frame, including those without any input.
    ASSERT_EQ(std::filesystem::file_size(file), 300u * IO_FRAME_RECORD_BYTES);
    // These two guard against an empty run that would match trivially. The 18 taps of space
    // (frames 3, 20 ... 292) alone are worth 180 points.
    ASSERT_GT(recorded.back().instances.size(), 20u);
    ASSERT_GT(recorded.back().score, 100.0);

    Restart(nullptr, path.c_str());
    for (int frame = 0; frame < 300; ++frame) {
        // No keys are pushed in this run. Stopping at the first mismatch names the frame where the
        // runs part; later ones would only follow from it.
        ASSERT_TRUE(Frame() == recorded[size_t(frame)]) << "frame " << frame;
    }
}

}  // namespace
