#include "rollback/Rollback_Session.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

RollbackSession* g_RollbackSession = nullptr;

namespace {

// Frame advances of a backend under way: a backend replaced meanwhile is kept
// until the outermost one returns, since its own advance is still running.
int32_t s_advancing = 0;
std::vector<Backend*> s_retired;
// The backends taken so far (Session_BackendNumber).
uint64_t s_backendsTaken = 0;

void Retire(Backend* backend)
{
    if (backend == nullptr) return;
    if (s_advancing > 0) s_retired.push_back(backend);
    else delete backend;
}

void PutInt(std::vector<uint8_t>& out, int32_t v)
{
    uint8_t b[4];
    memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}

// Stops in the debugger when one is attached; the message before it stands
// alone otherwise.
void TrapIfDebugged()
{
    if (Rollback_DebuggerAttached()) raise(SIGTRAP);
}

}  // namespace

bool Rollback_DebuggerAttached()
{
    FILE* f = fopen("/proc/self/status", "r");
    if (f == nullptr) return false;
    char line[256];
    bool attached = false;
    while (fgets(line, sizeof line, f)) {
        if (strncmp(line, "TracerPid:", 10) == 0) {
            attached = strtol(line + 10, nullptr, 10) != 0;
            break;
        }
    }
    fclose(f);
    return attached;
}

// ---------------------------------------------------------------------------
// What both local backends share.

int32_t LocalBackend::Poll()
{
    if (!m_running && ((!m_manualStart && !m_prefsEnabled) || m_started)) {
        std::vector<uint8_t> event;
        PutInt(event, ROLLBACK_EVENT_RUNNING);
        m_running = true;
        m_listener->OnEvent(event.data(), static_cast<int32_t>(event.size()));
    }
    return ROLLBACK_OK;
}

int32_t LocalBackend::StartGame()
{
    if (m_prefsEnabled && !m_prefsSet) return ROLLBACK_INVALID_REQUEST;
    m_started = true;
    return ROLLBACK_OK;
}

int32_t LocalBackend::Chat(const char* text, int32_t to)
{
    std::vector<uint8_t> event;
    PutInt(event, ROLLBACK_EVENT_CHAT);
    PutInt(event, 0);
    PutInt(event, to);
    const size_t n = text ? strnlen(text, 128) : 0;
    event.insert(event.end(), text, text + n);
    event.push_back(0);
    m_listener->OnEvent(event.data(), static_cast<int32_t>(event.size()));
    return ROLLBACK_OK;
}

int32_t LocalBackend::SendPrefs(const uint8_t* bytes, int32_t length, int32_t player)
{
    if (!m_prefsEnabled || m_running) return ROLLBACK_INVALID_REQUEST;
    if (length < 0 || length > ROLLBACK_PREFS_BYTES) return ROLLBACK_PREFS_TOO_LARGE;
    std::vector<uint8_t> event;
    PutInt(event, ROLLBACK_EVENT_PREFERENCES);
    PutInt(event, player);
    PutInt(event, length);
    if (length > 0) event.insert(event.end(), bytes, bytes + length);
    m_prefsSet = true;
    m_listener->OnEvent(event.data(), static_cast<int32_t>(event.size()));
    return ROLLBACK_OK;
}

// ---------------------------------------------------------------------------
// Single player.

SinglePlayerBackend::SinglePlayerBackend(SessionListener* listener, bool manualStart, bool prefsEnabled)
    : LocalBackend(listener, manualStart, prefsEnabled)
{
    GameInput_Init(&m_input, nullptr, GAMEINPUT_BYTES);
}

int32_t SinglePlayerBackend::AddPlayer(const RollbackPlayer& player, int32_t* handle)
{
    if (player.number != 1) return ROLLBACK_PLAYER_OUT_OF_RANGE;
    *handle = 0;
    return ROLLBACK_OK;
}

int32_t SinglePlayerBackend::AddLocalInput(int32_t, const uint8_t* bytes, int32_t length)
{
    if (!m_running) return ROLLBACK_NOT_SYNCHRONIZED;
    for (int32_t i = 0; i < length && i < GAMEINPUT_BYTES; ++i) m_input.bits[i] |= bytes[i];
    return ROLLBACK_OK;
}

int32_t SinglePlayerBackend::SyncInput(uint8_t* out, int32_t length, int32_t* disconnectFlags)
{
    if (length > 0) memcpy(out, m_input.bits, static_cast<size_t>(length < GAMEINPUT_BYTES ? length : GAMEINPUT_BYTES));
    if (disconnectFlags) *disconnectFlags = 0;
    return ROLLBACK_OK;
}

int32_t SinglePlayerBackend::AdvanceFrame()
{
    ++m_frame;
    memset(m_input.bits, 0, sizeof m_input.bits);
    return ROLLBACK_OK;
}

// ---------------------------------------------------------------------------
// The sync test.

SyncTestBackend::SyncTestBackend(SessionListener* listener, int32_t players, int32_t inputSize, bool manualStart,
                                 bool prefsEnabled)
    : LocalBackend(listener, manualStart, prefsEnabled), m_players(players < 0 ? 0 : players), m_inputSize(inputSize)
{
    Sync_Init(&m_sync, listener, 8, 0, 0);
    GameInput zero;
    GameInput_Init(&zero, nullptr, GAMEINPUT_BYTES);
    m_current.assign(static_cast<size_t>(m_players), zero);
    m_last.assign(static_cast<size_t>(m_players), zero);
}

SyncTestBackend::~SyncTestBackend() { Sync_Free(&m_sync); }

int32_t SyncTestBackend::AddPlayer(const RollbackPlayer& player, int32_t* handle)
{
    if (player.number < 1 || player.number > m_players) return ROLLBACK_PLAYER_OUT_OF_RANGE;
    *handle = player.number - 1;
    return ROLLBACK_OK;
}

int32_t SyncTestBackend::AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t length)
{
    if (!m_running) return ROLLBACK_NOT_SYNCHRONIZED;
    if (handle < 0 || handle >= m_players) return ROLLBACK_PLAYER_OUT_OF_RANGE;
    GameInput& in = m_current[static_cast<size_t>(handle)];
    for (int32_t i = 0; i < length && i < GAMEINPUT_BYTES; ++i) in.bits[i] |= bytes[i];
    return ROLLBACK_OK;
}

int32_t SyncTestBackend::SyncInput(uint8_t* out, int32_t length, int32_t* disconnectFlags)
{
    const std::vector<GameInput>* source = &m_saved;
    if (!m_rerunning) {
        if (m_sync.frameCount == 0) Sync_SaveCurrentFrame(&m_sync);
        if (m_randomInput && m_players >= 2)
            for (int32_t p = 1; p < m_players; ++p)
                for (int32_t b = 0; b < m_inputSize && b < GAMEINPUT_BYTES; ++b)
                    m_current[static_cast<size_t>(p)].bits[b] = static_cast<uint8_t>(rand() & 0xFF);
        source = &m_current;
    }
    m_last = *source;
    // Only the players whose input fits the caller's buffer: its records may
    // have been set up for fewer players than this backend runs.
    const int32_t size = m_inputSize < GAMEINPUT_BYTES ? m_inputSize : GAMEINPUT_BYTES;
    for (int32_t i = 0; i < m_players && i < static_cast<int32_t>(m_last.size()) && size > 0; ++i) {
        const int64_t at = static_cast<int64_t>(i) * m_inputSize;
        if (at + size > length) break;
        memcpy(out + at, m_last[static_cast<size_t>(i)].bits, static_cast<size_t>(size));
    }
    if (disconnectFlags) *disconnectFlags = 0;
    return ROLLBACK_OK;
}

int32_t SyncTestBackend::AdvanceFrame()
{
    const int32_t f0 = m_sync.frameCount;
    // A frame run for the first time is run again from the last verified
    // one, whose state is loaded right after this save (as below).
    const bool loads = !m_rerunning && f0 != m_syncFrame && f0 != m_syncFrame + 1 && f0 + 1 > m_lastVerified;
    if (loads) Sync_IncrementFrameBeforeLoad(&m_sync, m_lastVerified);
    else Sync_IncrementFrame(&m_sync);
    for (GameInput& in : m_current) memset(in.bits, 0, sizeof in.bits);
    if (m_rerunning) return ROLLBACK_OK;

    const int32_t f = m_sync.frameCount;
    const SavedFrame& last = Sync_GetLastSavedFrame(&m_sync);
    m_savedFrame = f;
    m_saved = m_last;
    m_savedChecksum = last.checksum;

    if (f0 == m_syncFrame || f0 == m_syncFrame + 1) {
        Verified(f);
        return ROLLBACK_OK;
    }
    if (f <= m_lastVerified) return ROLLBACK_OK;

    // The frame was saved just above and nothing ran since: the world is in
    // that state, but for values the save may have set to the loaded one's.
    if (!Sync_LoadFrame(&m_sync, m_lastVerified, true)) return ROLLBACK_OK;
    // The load's own events (the CleanUp of an instance it removes) may have
    // started another session, whose frames are not this one's to run, or
    // left the game, which has no frame to run again.
    if (g_RollbackSession == nullptr || g_RollbackSession->backend != this || g_RollbackSession->left)
        return ROLLBACK_OK;
    // The first run's state is needed until the second run is compared with
    // it, and the second run's save takes its slot: the block is taken out of
    // the slot instead of copied.
    int32_t firstLength = 0;
    uint8_t* first = Sync_TakeState(&m_sync, f, &firstLength);
    m_rerunning = true;
    Sync_SetComparedState(first, firstLength, m_savedChecksum);
    m_listener->AdvanceFrame();
    Sync_SetComparedState(nullptr, 0, 0);
    if (g_RollbackSession == nullptr || g_RollbackSession->backend != this) {
        // The frame run again started another session: there is nothing
        // left to compare it with.
        Sync_PutBackState(&m_sync, f, first, firstLength);
        m_rerunning = false;
        return ROLLBACK_OK;
    }

    if (m_savedFrame != m_sync.frameCount) {
        ++m_mismatches;
        fprintf(stderr, "Frame number %d does not match saved frame number %d\n", m_savedFrame, f);
        TrapIfDebugged();
    }
    const SavedFrame& again = Sync_GetLastSavedFrame(&m_sync);
    const uint32_t c = again.checksum;
    if (c != m_savedChecksum) {
        ++m_mismatches;
        m_listener->LogGameState("state-original.log", first, firstLength);
        m_listener->LogGameState("state-rollback.log", again.state, again.stateSize);
        m_listener->ReportStateDiff(first, firstLength, again.state, again.stateSize);
        fprintf(stderr, "Checksum for frame %d does not match saved (%u != %u)\n", f, c, m_savedChecksum);
        TrapIfDebugged();
    }
    Sync_PutBackState(&m_sync, f, first, firstLength);
    Verified(f);
    m_rerunning = false;
    return ROLLBACK_OK;
}

void SyncTestBackend::Verified(int32_t frame)
{
    // Only the last verified frame is loaded again: the one before it is
    // not, and its block goes back to be written over by the next save
    // while it is still in the cache, instead of one from the ring's far end.
    if (m_lastVerified < frame) Sync_DropState(&m_sync, m_lastVerified);
    m_lastVerified = frame;
}

int32_t SyncTestBackend::GetConfirmedFrame()
{
    const int32_t f = m_rerunning ? m_sync.frameCount : m_sync.frameCount - 1;
    return f < 0 ? 0 : f;
}

// ---------------------------------------------------------------------------
// The session wrappers.

#define SESSION_FORWARD(call, none)                                            \
    do {                                                                       \
        if (g_RollbackSession == nullptr || g_RollbackSession->backend == nullptr) return none; \
        return g_RollbackSession->backend->call;                               \
    } while (0)

int32_t Session_AddPlayer(const RollbackPlayer& player, int32_t* handle) { SESSION_FORWARD(AddPlayer(player, handle), 1); }
int32_t Session_AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t length)
{
    SESSION_FORWARD(AddLocalInput(handle, bytes, length), 1);
}
int32_t Session_SyncInput(uint8_t* out, int32_t length, int32_t* disconnectFlags)
{
    SESSION_FORWARD(SyncInput(out, length, disconnectFlags), 1);
}
int32_t Session_AdvanceFrame()
{
    if (g_RollbackSession == nullptr || g_RollbackSession->backend == nullptr) return 1;
    // Also when a script error leaves the frame.
    struct Advancing {
        Advancing() { ++s_advancing; }
        ~Advancing()
        {
            if (--s_advancing > 0) return;
            std::vector<Backend*> retired;
            retired.swap(s_retired);
            for (Backend* b : retired) delete b;
        }
    } advancing;
    return g_RollbackSession->backend->AdvanceFrame();
}
int32_t Session_Poll()
{
    if (g_RollbackSession == nullptr || g_RollbackSession->backend == nullptr) return 1;
    // The backend may end the session from inside its events.
    RollbackSession* session = g_RollbackSession;
    const int32_t result = session->backend->Poll();
    if (g_RollbackSession == session && session->backend) session->backend->GetSessionInfo(session->info);
    return result;
}
int32_t Session_SetFrameDelay(int32_t frames) { SESSION_FORWARD(SetFrameDelay(frames), 1); }
int32_t Session_SetRandomInput(bool on) { SESSION_FORWARD(SetRandomInput(on), 1); }
int32_t Session_SyncOnFrame(int32_t check) { SESSION_FORWARD(SyncOnFrame(check), 1); }
int32_t Session_SetPlayerPrefs(const uint8_t* bytes, int32_t length, int32_t player)
{
    SESSION_FORWARD(SetPlayerPrefs(bytes, length, player), 1);
}
int32_t Session_SetLocalPlayerPrefs(const uint8_t* bytes, int32_t length)
{
    SESSION_FORWARD(SetLocalPlayerPrefs(bytes, length), 1);
}
int32_t Session_SetExtraNetworkLatency(int32_t amount) { SESSION_FORWARD(SetExtraNetworkLatency(amount), 1); }
int32_t Session_GetConfirmedFrame() { SESSION_FORWARD(GetConfirmedFrame(), -1); }

#undef SESSION_FORWARD

RollbackSession* Session_Create()
{
    if (g_RollbackSession == nullptr) g_RollbackSession = new RollbackSession();
    return g_RollbackSession;
}

void Session_Destroy()
{
    if (g_RollbackSession == nullptr) return;
    Retire(g_RollbackSession->backend);
    delete g_RollbackSession;
    g_RollbackSession = nullptr;
}

int32_t Session_SetBackend(Backend* backend)
{
    RollbackSession* session = Session_Create();
    Backend* previous = session->backend;
    session->backend = backend;
    session->backendNumber = ++s_backendsTaken;
    session->left = false;
    Retire(previous);
    return 0;
}

uint64_t Session_BackendNumber()
{
    return g_RollbackSession && g_RollbackSession->backend ? g_RollbackSession->backendNumber : 0;
}

int32_t Session_StartSinglePlayer(SessionListener* listener, bool manualStart, bool prefsEnabled)
{
    return Session_SetBackend(new SinglePlayerBackend(listener, manualStart, prefsEnabled));
}

int32_t Session_StartSyncTest(SessionListener* listener, const char*, int32_t players, int32_t inputSize,
                              bool manualStart, bool prefsEnabled)
{
    return Session_SetBackend(new SyncTestBackend(listener, players, inputSize, manualStart, prefsEnabled));
}
