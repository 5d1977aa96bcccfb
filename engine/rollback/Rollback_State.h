// The rollback session state the built-ins, the listener, the input code and
// the frame loop share; the runner's steps the frame hook drives; the
// listener; the frame hook; player objects, the state summary and the diff.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/RValue.h"
#include "platform/Random.h"
#include "rollback/Rollback_Session.h"

class CInstance;

struct PlayerPrefs {
    int32_t size = 0;
    bool valid = false;
    uint8_t data[ROLLBACK_PREFS_BYTES] = {};
};

struct PlayerInfo {
    std::string name, avatarUrl, status, userId;
    int32_t avatarSprite = -1;
    bool guest = false;
};

// The most players a session holds: far above the four a game may ask for,
// low enough that every per-player record stays small. A larger count, from a
// script or a server, cannot be a game's.
constexpr int32_t ROLLBACK_MAX_PLAYERS = 32;

enum RollbackSessionType : int32_t {
    ROLLBACK_SINGLE_PLAYER = 0,
    ROLLBACK_SYNC_TEST = 1,
    ROLLBACK_REMOTE = 2,
    ROLLBACK_NO_SESSION = 3,
};

struct RollbackState {
    int32_t sessionType = ROLLBACK_NO_SESSION;
    bool createCalled = false, running = false, assigned = false, lateJoin = false, startEventSent = false;
    bool playersNeedCreating = true, resetRequested = false, rerunRequested = false;
    int32_t players = 0;
    int32_t localPlayer = -1;
    int64_t currentFrame = 0;
    int64_t eventId = 0;
    RValue eventParam = {{0}, 0, VALUE_UNDEFINED};
    int32_t frameDelay = -1, extraLatency = 0, randomSeed = 0;
    int32_t playerObject = -1;
    std::string playerLayer;
    bool displayEvents = true, randomInput = true, manualStart = false, lateJoinRequested = false;
    bool prefsEnabled = false;
    PlayerPrefs defaultPrefs;
    std::map<int32_t, int32_t> playerObjects;
    std::map<int32_t, PlayerInfo> playerInfo;
    std::map<int32_t, PlayerPrefs> playerPrefs;
    int64_t waitUntil = 0;
    bool sessionActive = false;
    bool hookInstalled = false;
    // Counts the sessions whose frame hook was installed: a game load queued
    // before one started is not applied after it (runner/Run_SaveGame.cpp).
    uint64_t hooksInstalled = 0;
    bool rollbackActive = false;  // destroyed managed instances wait for confirmation
    int64_t confirmedFrame = 0;
    RandomState random = {};
    std::string apiHost;
};
extern RollbackState g_Rollback;

// The runner's steps and questions the frame hook needs; the runner fills
// them when it starts (rollback sits below the runner).
struct RollbackRunnerSteps {
    void (*beginFrame)() = nullptr;  // the step's delta time
    void (*io)() = nullptr;          // the step's pressed / released state
    void (*update)() = nullptr;      // the update part of the game step
    void (*draw)() = nullptr;        // the sweep and the room draw
    void (*collect)() = nullptr;     // the collector's step
    bool (*roomSwitch)() = nullptr;  // applies a pending room change; true when the frame ends there
    int32_t (*roomIndex)() = nullptr;
    double (*fps)() = nullptr;  // the game speed in frames per second
};
// Filled by runner/Run_Frame.cpp (Run_InstallRollbackSteps).
extern RollbackRunnerSteps g_RollbackRunnerSteps;

// The engine's listener (one for every session).
SessionListener* Rollback_Listener();
// The event parameter value (a struct, owned; rooted while held).
void Rollback_SetEventParam(const RValue* value);

// The frame loop.
void Rollback_FrameHook();
bool Rollback_AdvanceFrame();
void Rollback_StartEvent(bool firstStart, bool lateJoin);
void Rollback_ResetGameState();
void Rollback_RequestReset();

// Player information and preferences. A player's avatar is a sprite the
// session makes for it and frees when the player's information goes.
void Rollback_AddPlayerInfo(int32_t player, bool guest);
void Rollback_ClearPlayerInfo();
void Rollback_PrefsFromValue(const RValue* value, PlayerPrefs* out);
void Rollback_ValueFromPrefs(const PlayerPrefs& prefs, RValue* out);
void Rollback_PlayerInfoStruct(int32_t player, RValue* out);

// Player objects and the state summary.
void Rollback_CreatePlayerObjects();
void Rollback_CreatePlayerObject(int32_t layerId, int32_t player);
void Rollback_CheckReferences();
void Rollback_StateSummary(const uint8_t* bytes, int32_t length);

// The field-by-field report of two saved states (base first).
void Rollback_DiffStates(const uint8_t* base, int32_t baseLength, const uint8_t* rollback, int32_t rollbackLength,
                         bool printAll);
