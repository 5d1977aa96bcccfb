// A rollback session and its backends: the abstract Backend, the single-player
// backend (counts frames, carries the local input, announces the start) and
// the sync-test backend (runs every player here and re-runs each frame to
// compare checksums), and the session wrappers that forward to the backend.
#pragma once

#include <cstdint>
#include <vector>

#include "rollback/Rollback_Sync.h"

enum RollbackResult : int32_t {
    ROLLBACK_OK = 0,
    ROLLBACK_NO_BACKEND = 1,
    ROLLBACK_PLAYER_OUT_OF_RANGE = 3,
    ROLLBACK_UNSUPPORTED = 5,
    ROLLBACK_NOT_SYNCHRONIZED = 6,
    ROLLBACK_INVALID_REQUEST = 11,
    ROLLBACK_PREFS_TOO_LARGE = 14,
};

constexpr int32_t ROLLBACK_PREFS_BYTES = 800;

// Session event codes (the int32 at the start of an event record).
enum RollbackEventCode : int32_t {
    ROLLBACK_EVENT_CONNECTED = 1000,
    ROLLBACK_EVENT_SYNCHRONIZING = 1001,
    ROLLBACK_EVENT_SYNCHRONIZED = 1002,
    ROLLBACK_EVENT_RUNNING = 1003,
    ROLLBACK_EVENT_DISCONNECTED = 1004,
    ROLLBACK_EVENT_TIME_SYNC = 1005,
    ROLLBACK_EVENT_INTERRUPTED = 1006,
    ROLLBACK_EVENT_RESUMED = 1007,
    ROLLBACK_EVENT_GAME_FULL = 1008,
    ROLLBACK_EVENT_PLAYER_ASSIGNED = 1009,
    ROLLBACK_EVENT_CLIENT_VERSION = 1010,
    ROLLBACK_EVENT_PROTOCOL_VERSION = 1011,
    ROLLBACK_EVENT_GAME_ENDED = 1012,
    ROLLBACK_EVENT_CHAT = 1013,
    ROLLBACK_EVENT_PREFERENCES = 1014,
    ROLLBACK_EVENT_LATENCY = 1015,
    ROLLBACK_EVENT_PLAYER_JOINED = 1016,
};

struct RollbackPlayer {
    int32_t kind;    // 0 the first player, 1 every other
    int32_t number;  // from 1
};

// The backend interface; the engine's two backends and the tests' own derive
// from it. Operations a backend lacks answer ROLLBACK_UNSUPPORTED.
class Backend {
public:
    virtual ~Backend() = default;
    virtual int32_t Poll() { return ROLLBACK_OK; }
    virtual int32_t AddPlayer(const RollbackPlayer& player, int32_t* handle) = 0;
    virtual int32_t AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t length) = 0;
    virtual int32_t SyncInput(uint8_t* out, int32_t length, int32_t* disconnectFlags) = 0;
    virtual int32_t AdvanceFrame() { return ROLLBACK_OK; }
    virtual int32_t SetFrameDelay(int32_t) { return ROLLBACK_UNSUPPORTED; }
    virtual int32_t SetRandomInput(bool) { return ROLLBACK_UNSUPPORTED; }
    virtual int32_t SyncOnFrame(int32_t) { return ROLLBACK_UNSUPPORTED; }
    virtual int32_t StartGame() { return ROLLBACK_UNSUPPORTED; }
    virtual int32_t Chat(const char*, int32_t) { return ROLLBACK_UNSUPPORTED; }
    virtual int32_t SetPlayerPrefs(const uint8_t*, int32_t, int32_t) { return ROLLBACK_UNSUPPORTED; }
    virtual int32_t SetLocalPlayerPrefs(const uint8_t*, int32_t) { return ROLLBACK_UNSUPPORTED; }
    virtual int32_t SetExtraNetworkLatency(int32_t) { return ROLLBACK_UNSUPPORTED; }
    virtual int32_t GetConfirmedFrame() { return -1; }
    virtual void GetSessionInfo(uint8_t*) {}
};

// What the two engine backends share: the start announcement and request,
// chat and the preferences events.
class LocalBackend : public Backend {
public:
    LocalBackend(SessionListener* listener, bool manualStart, bool prefsEnabled)
        : m_listener(listener), m_manualStart(manualStart), m_prefsEnabled(prefsEnabled)
    {
    }
    int32_t Poll() override;
    int32_t StartGame() override;
    int32_t Chat(const char* text, int32_t to) override;
    int32_t SetLocalPlayerPrefs(const uint8_t* bytes, int32_t length) override
    {
        return SendPrefs(bytes, length, 0);
    }
    bool Running() const { return m_running; }

protected:
    int32_t SendPrefs(const uint8_t* bytes, int32_t length, int32_t player);

    SessionListener* m_listener;
    bool m_running = false;
    bool m_manualStart;
    bool m_prefsEnabled;
    bool m_prefsSet = false;
    bool m_started = false;
};

class SinglePlayerBackend : public LocalBackend {
public:
    SinglePlayerBackend(SessionListener* listener, bool manualStart, bool prefsEnabled);
    int32_t AddPlayer(const RollbackPlayer& player, int32_t* handle) override;
    int32_t AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t length) override;
    int32_t SyncInput(uint8_t* out, int32_t length, int32_t* disconnectFlags) override;
    int32_t AdvanceFrame() override;
    int32_t SyncOnFrame(int32_t) override { return ROLLBACK_OK; }
    int32_t GetConfirmedFrame() override { return m_frame; }

private:
    int32_t m_frame = -1;
    GameInput m_input = {};
};

class SyncTestBackend : public LocalBackend {
public:
    SyncTestBackend(SessionListener* listener, int32_t players, int32_t inputSize, bool manualStart,
                    bool prefsEnabled);
    ~SyncTestBackend() override;
    int32_t AddPlayer(const RollbackPlayer& player, int32_t* handle) override;
    int32_t AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t length) override;
    int32_t SyncInput(uint8_t* out, int32_t length, int32_t* disconnectFlags) override;
    int32_t AdvanceFrame() override;
    int32_t SetRandomInput(bool on) override
    {
        m_randomInput = on;
        return ROLLBACK_OK;
    }
    int32_t SyncOnFrame(int32_t) override
    {
        m_syncFrame = m_sync.frameCount;
        return ROLLBACK_OK;
    }
    int32_t SetPlayerPrefs(const uint8_t* bytes, int32_t length, int32_t player) override
    {
        return SendPrefs(bytes, length, player);
    }
    int32_t GetConfirmedFrame() override;
    const Sync& SyncState() const { return m_sync; }
    Sync& SyncState() { return m_sync; }
    // Checksum mismatches and frame-number mismatches found so far.
    int32_t Mismatches() const { return m_mismatches; }

private:
    // The frame is the last verified one; the states before it are dropped.
    void Verified(int32_t frame);

    Sync m_sync;
    int32_t m_players;
    int32_t m_inputSize;
    int32_t m_lastVerified = 0;
    int32_t m_syncFrame = -1;
    bool m_rerunning = false;
    bool m_randomInput = true;
    std::vector<GameInput> m_current, m_last, m_saved;
    int32_t m_savedFrame = 0;
    uint32_t m_savedChecksum = 0;
    int32_t m_mismatches = 0;
};

struct RollbackSession {
    Backend* backend = nullptr;
    // The number Session_SetBackend gave the backend (Session_BackendNumber).
    uint64_t backendNumber = 0;
    uint8_t info[48] = {};
    int32_t lastStateSize = 0;
    int32_t lastStateCount = 0;
    // The game was left (its reset follows on the next frame): nothing of it
    // is run again. A backend taken afterwards starts a game of its own.
    bool left = false;
};

// The one session; null while none exists.
extern RollbackSession* g_RollbackSession;

int32_t Session_AddPlayer(const RollbackPlayer& player, int32_t* handle);
int32_t Session_AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t length);
int32_t Session_SyncInput(uint8_t* out, int32_t length, int32_t* disconnectFlags);
int32_t Session_AdvanceFrame();
int32_t Session_Poll();
int32_t Session_SetFrameDelay(int32_t frames);
int32_t Session_SetRandomInput(bool on);
int32_t Session_SyncOnFrame(int32_t check);
int32_t Session_SetPlayerPrefs(const uint8_t* bytes, int32_t length, int32_t player);
int32_t Session_SetLocalPlayerPrefs(const uint8_t* bytes, int32_t length);
int32_t Session_SetExtraNetworkLatency(int32_t amount);
int32_t Session_GetConfirmedFrame();
// Makes a session when none exists.
RollbackSession* Session_Create();
// Destroys the backend and the session.
void Session_Destroy();
// Makes the backend the session's (the previous one is destroyed afterwards).
int32_t Session_SetBackend(Backend* backend);
// The number of the session's backend, 0 without one. Each backend taken
// gets a new number: code that game code ran in the middle of tells by it
// whether the backend it began with is still the session's, also when a
// later backend was made where a destroyed one lay.
uint64_t Session_BackendNumber();
int32_t Session_StartSinglePlayer(SessionListener* listener, bool manualStart, bool prefsEnabled);
int32_t Session_StartSyncTest(SessionListener* listener, const char* gameName, int32_t players, int32_t inputSize,
                              bool manualStart, bool prefsEnabled);

// Whether a debugger is attached to this process (TracerPid in
// /proc/self/status); the sync test traps into it only then.
bool Rollback_DebuggerAttached();
