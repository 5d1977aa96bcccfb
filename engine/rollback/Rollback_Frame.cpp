#include "core/Error.h"
#include "core/Room_Switch.h"
#include "core/Struct.h"
#include "core/Variable.h"
#include "core/ZBObjectBase.h"
#include "library/Function_Math.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "platform/Console.h"
#include "platform/Timing.h"
#include "rollback/Function_Rollback.h"
#include "rollback/Rollback_Input.h"
#include "rollback/Rollback_State.h"

namespace {

constexpr int32_t kRollbackStartSub = 77;
constexpr const char* kLockBeforeStart = "Managed object can't be changed before the game has started";
constexpr const char* kLockInDraw = "Managed object can't be changed during the draw event";

// The game's own random state while the rollback one is installed.
RandomState s_gameRandom;

void InstallRollbackRandom()
{
    Random_GetState(&s_gameRandom);
    Random_SetState(&g_Rollback.random);
}

void InstallGameRandom()
{
    Random_GetState(&g_Rollback.random);
    Random_SetState(&s_gameRandom);
}

// Runs a step with managed objects locked.
void Locked(const char* reason, void (*step)())
{
    const char* saved = g_ManagedLockReason;
    g_ManagedLockReason = reason;
    ++g_ManagedLockDepth;
    if (step) step();
    --g_ManagedLockDepth;
    g_ManagedLockReason = saved;
}

bool RoomChangePending() { return g_RoomSwitchCode != ROOM_SWITCH_NONE; }

// The session syncs on the frame of a room change: no state saved before it
// is loaded into the new room. Refused, the change is cancelled.
bool SyncOnRoomChange()
{
    const int64_t frame = g_Rollback.currentFrame;
    if (Session_SyncOnFrame(1) != 0) {
        ErrorConsole_Output("Failed sync_on_frame: %ld, skip changing rooms to %d and rerun the frame.\n",
                            static_cast<long>(frame), g_RoomSwitchCode);
        g_RoomSwitchCode = ROOM_SWITCH_NONE;
        return false;
    }
    ErrorConsole_Output("Success sync_on_frame: %ld, change room to %d.\n", static_cast<long>(frame), g_RoomSwitchCode);
    return true;
}

// A room change the runner makes after a frame (asked for by a draw event):
// the next frame creates the player objects of the new room and performs its
// start event, as a frame that changes the room does.
bool s_roomChangedAfterFrame = false;

}  // namespace

void Rollback_RequestReset()
{
    g_Rollback.resetRequested = true;
    g_Rollback.running = false;
}

void Rollback_StartEvent(bool firstStart, bool lateJoin)
{
    RValue start;
    RValue_InitUndefined(&start);
    ZBObjectBase* s = RValue_SetNewStruct(&start);
    s->AddInt("num_players", g_Rollback.players, PROP_DEFAULT);
    s->AddInt("player_id", g_Rollback.localPlayer, PROP_DEFAULT);
    s->AddBool("first_start", firstStart, PROP_DEFAULT);
    s->AddBool("late_join", lateJoin, PROP_DEFAULT);
    g_Rollback.eventId = 0;
    Rollback_SetEventParam(&start);
    RValue_Release(&start);
    Perform_EventAll(EVENT_OTHER, kRollbackStartSub);
}

bool Rollback_AdvanceFrame()
{
    RollbackState& s = g_Rollback;
    RollbackInputs& in = g_RollbackInputs;
    int32_t flags = 0;
    if (Session_SyncInput(in.synced.data(), static_cast<int32_t>(in.synced.size()), &flags) != 0) return false;
    // Game code of the frame may start another game (rollback_create_game):
    // the frame belongs to the backend that handed out its inputs, and the
    // new one starts afresh on a frame of its own.
    const uint64_t backend = Session_BackendNumber();
    auto replaced = [backend] { return Session_BackendNumber() != backend; };
    Rollback_DistributeInputs();
    if (g_RollbackRunnerSteps.update) g_RollbackRunnerSteps.update();
    if (s.resetRequested) return false;
    if (replaced()) return false;
    if (s.rerunRequested) {
        ErrorConsole_Output("sync_on_frame called from user, so rerun frame: %d.\n", static_cast<int32_t>(s.currentFrame));
        s.rerunRequested = false;
        g_RoomSwitchCode = ROOM_SWITCH_NONE;
        return false;
    }
    if (RoomChangePending() && !SyncOnRoomChange()) return false;
    ++s.currentFrame;
    s.confirmedFrame = Session_GetConfirmedFrame();
    if (RoomChangePending()) {
        if (g_RollbackRunnerSteps.roomSwitch && g_RollbackRunnerSteps.roomSwitch()) return false;
        // So may the new room's code (the restarted game's) and its start
        // event; or leave the game, whose players the room then does not get.
        if (replaced() || s.resetRequested) return false;
        Rollback_CheckReferences();
        Rollback_CreatePlayerObjects();
        Rollback_StartEvent(false, false);
        if (replaced() || s.resetRequested) return false;
    }
    Session_AdvanceFrame();
    return true;
}

void Rollback_ClearSessionState()
{
    RollbackState& s = g_Rollback;
    s.playersNeedCreating = true;
    s.startEventSent = s.resetRequested = s.assigned = s.running = s.lateJoin = false;
    s.players = 0;
    s.playerObjects.clear();
    Rollback_ClearPlayerInfo();
    s.localPlayer = -1;
    s.randomSeed = 0;
    s.sessionType = ROLLBACK_NO_SESSION;
    s.currentFrame = 0;
    s.playerPrefs.clear();
    s_roomChangedAfterFrame = false;
}

void Rollback_ResetGameState()
{
    RollbackState& s = g_Rollback;
    ErrorConsole_Output("Resetting the game state\n");
    Session_Destroy();
    Rollback_ClearSessionState();
    s.createCalled = false;
    s.eventId = 0;
    Rollback_SetEventParam(nullptr);
    s.prefsEnabled = false;
    s.defaultPrefs = PlayerPrefs{};
    s.hookInstalled = false;
    s.rollbackActive = false;
    g_RandomSeedReadOnly = false;
    Rollback_ResetInputs();
}

void Rollback_FrameHook()
{
    RollbackState& s = g_Rollback;
    const RollbackRunnerSteps& run = g_RollbackRunnerSteps;
    if (s.resetRequested) {
        Rollback_ResetGameState();
        return;
    }
    if (g_RollbackSession == nullptr) return;
    InstallRollbackRandom();
    g_RandomSeedReadOnly = true;
    if (run.beginFrame) run.beginFrame();
    Session_Poll();

    bool waiting = false;
    if (s.waitUntil > 0) {
        if (Timing_Time() < s.waitUntil) waiting = true;
        else s.waitUntil = 0;
    }
    if (!waiting) {
        if (run.io) run.io();
        if (!s.running) {
            Locked(kLockBeforeStart, run.update);
        } else {
            bool advance = true;
            if (!s.startEventSent) {
                const uint64_t backend = Session_BackendNumber();
                s.startEventSent = true;
                Rollback_StartEvent(true, s.lateJoin);
                // A game the start event started begins on a frame of its own;
                // one it left makes no players and runs no frame.
                advance = !RoomChangePending() && Session_BackendNumber() == backend && !s.resetRequested;
            }
            if (advance && s.playersNeedCreating) {
                const uint64_t backend = Session_BackendNumber();
                s.playersNeedCreating = false;
                Rollback_CheckReferences();
                if (!s.lateJoin) Rollback_CreatePlayerObjects();
                // Their Create events may have started another game or left
                // this one.
                advance = Session_BackendNumber() == backend && !s.resetRequested;
            }
            if (advance && s_roomChangedAfterFrame) {
                const uint64_t backend = Session_BackendNumber();
                s_roomChangedAfterFrame = false;
                Rollback_CheckReferences();
                Rollback_CreatePlayerObjects();
                Rollback_StartEvent(false, false);
                advance = !RoomChangePending() && Session_BackendNumber() == backend && !s.resetRequested;
            }
            if (advance) {
                if (s.localPlayer == -1) {
                    Rollback_AdvanceFrame();
                } else {
                    int32_t length = 0;
                    const uint8_t* bits = Rollback_PackLocalInput(&length);
                    if (Session_AddLocalInput(s.localPlayer, bits, length) == 0) Rollback_AdvanceFrame();
                }
            }
        }
        // The draw runs on the game's random state, unlocked seed, managed
        // objects locked.
        g_RandomSeedReadOnly = false;
        InstallGameRandom();
        Locked(kLockInDraw, run.draw);
        InstallRollbackRandom();
        g_RandomSeedReadOnly = true;
        // A room change still pending is made by the runner after this frame.
        if (s.running && RoomChangePending() && !RoomSwitch_EndsGame(g_RoomSwitchCode) && SyncOnRoomChange() &&
            !s.playersNeedCreating)
            s_roomChangedAfterFrame = true;
    }
    if (run.collect) run.collect();
    g_RandomSeedReadOnly = false;
    InstallGameRandom();
}
