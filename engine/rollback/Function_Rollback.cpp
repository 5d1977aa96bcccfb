#include <cmath>
#include <cstring>

#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/Struct.h"
#include "core/Variable.h"
#include "core/Variable_BuiltIn.h"
#include "core/VM_Trunc.h"
#include "core/ZBObjectBase.h"
#include "library/Function_Math.h"
#include "objects/Instance.h"
#include "platform/Console.h"
#include "rollback/Function_Rollback.h"
#include "rollback/Rollback_Input.h"
#include "rollback/Rollback_State.h"
#include "services/Function_File.h"

namespace {

// A neutral placeholder until "api_env" names a host.
constexpr const char* kDefaultApiHost = "api.invalid";

bool RefuseAfterCreate(const char* name)
{
    if (!g_Rollback.createCalled) return false;
    Error_Report("%s must be called before rollback_create_game and rollback_join_game.", name);
    return true;
}

bool IsStruct(const RValue* v) { return KindOf(v) == VALUE_STRUCT && v->pObj; }

// A player id or object index argument, held at the int32 range's ends. NaN
// names nothing: it reads as the low end, as the interpreter truncates it,
// not as 0, which names the first player or object.
int32_t IdArgument(RValue* args, int32_t i)
{
    int32_t id = 0;
    double whole = 0;
    if (!ZBGetInt32InRange(args, i, &id, &whole) && std::isnan(whole)) return INT32_MIN;
    return id;
}

void F_UseManualStart(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    if (!RefuseAfterCreate("rollback_use_manual_start")) g_Rollback.manualStart = true;
}

void F_UseLateJoin(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    if (!RefuseAfterCreate("rollback_use_late_join")) g_Rollback.lateJoinRequested = true;
}

void F_Chat(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (g_Rollback.sessionType == ROLLBACK_REMOTE && !g_Rollback.assigned) {
        Error_Report("Could not call rollback_chat before fully connected to the game. Try waiting for the "
                     "rollback_game_info event.");
        return;
    }
    // No backend here carries chat: the arguments are read and nothing is sent.
    (void)ZBGetString(args, 0);
    if (argc >= 2) (void)ZBGetInt32(args, 1);
}

void F_UsePlayerPrefs(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (RefuseAfterCreate("rollback_use_player_prefs")) return;
    g_Rollback.prefsEnabled = true;
    if (argc < 1) return;
    // A value too long for a player's record is refused: the defaults stay.
    PlayerPrefs prefs;
    Rollback_PrefsFromValue(&args[0], &prefs);
    if (prefs.valid) g_Rollback.defaultPrefs = prefs;
}

void F_SetPlayerPrefs(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    // Without preferences enabled the call is reported and still goes on:
    // the report raises a script error, so it comes once the value is kept.
    const bool enabled = g_Rollback.prefsEnabled;
    auto reportDisabled = [enabled] {
        if (!enabled) Error_Report("rollback_use_player_prefs must be called before rollback_set_player_prefs.");
    };
    if (g_Rollback.running) {
        reportDisabled();
        Error_Report("rollback_set_player_prefs has to be called before rollback_start_game.");
        return;
    }
    PlayerPrefs prefs;
    Rollback_PrefsFromValue(&args[0], &prefs);
    if (!prefs.valid) {
        reportDisabled();
        return;  // too large: reported and refused
    }
    if (g_RollbackSession == nullptr || (g_Rollback.sessionType == ROLLBACK_REMOTE && !g_Rollback.assigned)) {
        g_Rollback.defaultPrefs = prefs;
        reportDisabled();
        return;
    }
    const int32_t result = Session_SetLocalPlayerPrefs(prefs.data, prefs.size);
    reportDisabled();
    if (result != 0) Error_Report("rollback_set_player_prefs failed to set the preferences.");
}

void F_GetPlayerPrefs(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (!g_Rollback.prefsEnabled)
        Error_Report("rollback_use_player_prefs must be called before rollback_get_player_prefs.");
    const int32_t player = argc >= 1 ? IdArgument(args, 0) : g_Rollback.localPlayer;
    if (g_Rollback.sessionType == ROLLBACK_REMOTE && !g_Rollback.assigned && player == g_Rollback.localPlayer &&
        g_Rollback.defaultPrefs.valid) {
        Rollback_ValueFromPrefs(g_Rollback.defaultPrefs, &result);
        return;
    }
    auto it = g_Rollback.playerPrefs.find(player);
    if (it != g_Rollback.playerPrefs.end() && it->second.valid) Rollback_ValueFromPrefs(it->second, &result);
}

void F_DefinePlayer(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const int32_t object = IdArgument(args, 0);
    if (g_Rollback.createCalled && object != g_Rollback.playerObject) {
        Error_Report("rollback_define_player must be called before rollback_create_game and rollback_join_game.");
        return;
    }
    if (argc >= 2 && KindOf(&args[1]) == VALUE_STRING) g_Rollback.playerLayer = ZBGetString(args, 1);
    g_Rollback.playerObject = object;
}

void F_DefineInput(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (RefuseAfterCreate("rollback_define_input")) return;
    if (IsStruct(&args[0])) Rollback_DefineInput(&args[0]);
}

void F_DefineMockInput(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (RefuseAfterCreate("rollback_define_mock_input")) return;
    if (argc >= 2 && IsStruct(&args[1])) Rollback_DefineMockInput(VM_Trunc32(RValue_ToReal(&args[0])), &args[1]);
}

void F_DefineFrameDelay(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    g_Rollback.frameDelay = ZBGetInt32Held(args, 0);
    if (g_RollbackSession) Session_SetFrameDelay(g_Rollback.frameDelay);
}

void F_DefineExtraLatency(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    g_Rollback.extraLatency = ZBGetInt32Held(args, 0);
    if (g_RollbackSession) Session_SetExtraNetworkLatency(g_Rollback.extraLatency);
}

void StartSession()
{
    g_Rollback.sessionActive = true;
    g_RollbackGameRunning = 1;
    g_Rollback.createCalled = true;
    g_RandomSeedReadOnly = true;
}

void HandDefaultPrefs(int32_t result)
{
    if (result != 0) Error_Report("rollback_create_game failed to set the default player preferences.");
}

// The backend this call made is still the session's: the events it raises
// run game code, which may have started another session meanwhile.
bool StillCurrent(uint64_t backend) { return Session_BackendNumber() == backend; }

void F_CreateGame(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    RollbackState& s = g_Rollback;
    // Every argument is read before anything changes: a conversion runs game
    // code, which may start or leave a session itself. This call then
    // replaces whatever that left, as a second call would.
    const int32_t players = ZBGetInt32Held(args, 0);
    const bool syncTest = argc < 2 || ZBGetBool(args, 1);
    if (argc >= 3) (void)ZBGetString(args, 2);
    if (players < 1 || players > 4)
        ErrorConsole_Output("rollback_create_game, number of players set to %d but must be in the range 1 to 4.\n",
                            players);
    if (players < 0 || players > ROLLBACK_MAX_PLAYERS) {
        // A backend cannot hold a negative number of players, nor records for
        // more than a session may have: nothing starts, nothing changes.
        ErrorConsole_Output("Rollback: no session is created for %d players.\n", players);
        return;
    }
    StartSession();
    if (self && ZBObject_IsInstance(self) && !(self->m_instanceFlags & INSTANCE_MANAGED))
        ErrorConsole_Output("Warning: Function rollback_create_game is called from an unmanaged instance.\n");
    const std::string host = Rollback_CommandLineValue("api_env");
    if (!host.empty() && Rollback_ValidHost(host.c_str())) s.apiHost = host;
    const int32_t type = syncTest ? ROLLBACK_SYNC_TEST : players == 1 ? ROLLBACK_SINGLE_PLAYER : ROLLBACK_REMOTE;
    if (type == ROLLBACK_REMOTE && g_RollbackSession) {
        // Refused: the session that exists goes on as it was.
        Error_Report("Multiplayer rollback is only supported in the vantikweb target.");
        return;
    }
    // What an earlier session left (its players, objects, frames, a reset
    // it asked for) is not this one's.
    Rollback_ClearSessionState();
    s.players = players;
    s.sessionType = type;
    Rollback_EnsureInputDefinition();

    if (s.sessionType == ROLLBACK_SYNC_TEST) {
        ErrorConsole_Output("Starting in local synctest mode, all events will fire twice.\n");
        Session_Create();
        Session_StartSyncTest(Rollback_Listener(), "", players, Rollback_InputBytes(), s.manualStart, s.prefsEnabled);
        const uint64_t mine = Session_BackendNumber();
        Session_SetRandomInput(s.randomInput);
        s.hookInstalled = true;
        ++s.hooksInstalled;
        s.rollbackActive = true;
        // A session without players has no local player: its frames run
        // without input.
        s.localPlayer = players > 0 ? 0 : -1;
        // A refusal is reported once every player is in: the report raises a
        // script error, which would leave the players after it without their
        // information.
        int32_t refused = 0;
        for (int32_t i = 0; i < players; ++i) {
            Rollback_AddPlayerInfo(i, i != 0);
            int32_t handle = 0;
            Session_AddPlayer({i == 0 ? 0 : 1, i + 1}, &handle);
            // A game left from a preferences event hears of no more of them.
            if (!s.defaultPrefs.valid || (g_RollbackSession && g_RollbackSession->left)) continue;
            const int32_t result = Session_SetPlayerPrefs(s.defaultPrefs.data, s.defaultPrefs.size, i);
            // The preferences event started another game: that one stands.
            if (!StillCurrent(mine)) return;
            if (result != 0 && refused == 0) refused = result;
        }
        HandDefaultPrefs(refused);
        return;
    }
    if (s.sessionType == ROLLBACK_SINGLE_PLAYER) {
        ErrorConsole_Output("Starting in single player mode.\n");
        Session_Create();
        Session_StartSinglePlayer(Rollback_Listener(), s.manualStart, s.prefsEnabled);
        const uint64_t mine = Session_BackendNumber();
        s.hookInstalled = true;
        ++s.hooksInstalled;
        // Nothing of a single-player game is rolled back.
        s.rollbackActive = false;
        s.localPlayer = 0;
        Rollback_AddPlayerInfo(0, false);
        int32_t handle = 0;
        Session_AddPlayer({0, 1}, &handle);
        if (!s.defaultPrefs.valid) return;
        const int32_t result = Session_SetLocalPlayerPrefs(s.defaultPrefs.data, s.defaultPrefs.size);
        if (StillCurrent(mine)) HandDefaultPrefs(result);
        return;
    }
    Error_Report("Multiplayer rollback is only supported in the vantikweb target.");
}

void F_JoinGame(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_SetBool(&result, 0);
    StartSession();
    ErrorConsole_Output("Warning: You can only join multiplayer games in the vantikweb target.\n");
}

void F_StartGame(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    if (g_RollbackSession && g_RollbackSession->backend && !g_Rollback.running) g_RollbackSession->backend->StartGame();
}

void F_LeaveGame(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    g_Rollback.sessionActive = false;
    g_RollbackGameRunning = 0;
    Rollback_RequestReset();
    if (g_RollbackSession) g_RollbackSession->left = true;
    // Without a session (rollback_join_game, a refused rollback_create_game)
    // no frame hook runs that would reset the state: it is reset now.
    if (!g_Rollback.hookInstalled) Rollback_ResetGameState();
}

// The player of rollback_get_input / rollback_get_info: the argument, else
// the calling instance's "player_id". Only while the game runs, also after
// the conversion (game code, which may end the game).
bool PlayerArgument(CInstance* self, int32_t argc, RValue* args, const char* name, int32_t* player)
{
    const char* what = strcmp(name, "rollback_get_input") == 0 ? "input" : "info";
    auto running = [&] {
        if (g_Rollback.running) return true;
        Error_Report("Do not read player %s before the game has started. Call to %s().", what, name);
        return false;
    };
    if (!running()) return false;
    if (argc >= 1) {
        *player = IdArgument(args, 0);
        return running();
    }
    // Read without making it: an instance without one keeps its variables.
    RValue* id = self ? reinterpret_cast<ZBObjectBase*>(self)->FindOwnValue("player_id") : nullptr;
    if (id == nullptr) {
        Error_Report("Could not find player_id on this instance, you need to pass it in to %s().", name);
        *player = 0;
        return true;
    }
    // A copy: the member may change while it converts.
    RValue value;
    RValue_InitUndefined(&value);
    RValue_CopyConstruct(&value, id);
    *player = VM_Trunc32(RValue_ToReal(&value));
    RValue_Release(&value);
    return running();
}

void F_GetInput(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    int32_t player = 0;
    if (!PlayerArgument(self, argc, args, "rollback_get_input", &player)) {
        RValue_SetNewStruct(&result);
        return;
    }
    Rollback_InputStruct(player, g_Rollback.sessionType == ROLLBACK_SYNC_TEST, &result);
}

void F_GetInfo(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    int32_t player = 0;
    if (!PlayerArgument(self, argc, args, "rollback_get_info", &player)) {
        RValue_SetNewStruct(&result);
        return;
    }
    Rollback_PlayerInfoStruct(player, &result);
}

void F_UseRandomInput(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    g_Rollback.randomInput = ZBGetBool(args, 0);
    if (g_RollbackSession) Session_SetRandomInput(g_Rollback.randomInput);
}

void F_DisplayEvents(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    g_Rollback.displayEvents = argc >= 1 ? ZBGetBool(args, 0) : true;
}

void F_SyncOnFrame(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    if (g_RollbackSession == nullptr) {
        RValue_SetBool(&result, 0);
        return;
    }
    const int32_t r = Session_SyncOnFrame(0);
    g_Rollback.rerunRequested = false;
    RValue_SetBool(&result, r == 0);
}

const BuiltinFunctionRow kFunctions[] = {
    {"rollback_use_manual_start", F_UseManualStart, 0},
    {"rollback_use_late_join", F_UseLateJoin, 0},
    {"rollback_chat", F_Chat, 1, true},
    {"rollback_use_player_prefs", F_UsePlayerPrefs, 0},
    {"rollback_set_player_prefs", F_SetPlayerPrefs, 1},
    {"rollback_get_player_prefs", F_GetPlayerPrefs, 0},
    {"rollback_define_player", F_DefinePlayer, 1},
    {"rollback_define_input", F_DefineInput, 1},
    {"rollback_define_mock_input", F_DefineMockInput, 1, true},
    {"rollback_define_input_frame_delay", F_DefineFrameDelay, 1},
    {"rollback_define_extra_network_latency", F_DefineExtraLatency, 1},
    {"rollback_create_game", F_CreateGame, 1},
    {"rollback_join_game", F_JoinGame, 0},
    {"rollback_start_game", F_StartGame, 0},
    {"rollback_leave_game", F_LeaveGame, 0},
    {"rollback_get_input", F_GetInput, 0},
    {"rollback_get_info", F_GetInfo, 0},
    {"rollback_use_random_input", F_UseRandomInput, 1},
    {"rollback_display_events", F_DisplayEvents, 0},
    {"rollback_sync_on_frame", F_SyncOnFrame, 0},
};

bool Get_CurrentFrame(CInstance*, int32_t, RValue* r)
{
    RValue_Release(r);
    RValue_InitInt64(r, g_Rollback.currentFrame);
    return true;
}
bool Get_ConfirmedFrame(CInstance*, int32_t, RValue* r)
{
    RValue_Release(r);
    RValue_InitInt64(r, Session_GetConfirmedFrame());
    return true;
}
bool Get_EventId(CInstance*, int32_t, RValue* r)
{
    RValue_Release(r);
    RValue_InitInt64(r, g_Rollback.eventId);
    return true;
}
bool Get_EventParam(CInstance*, int32_t, RValue* r)
{
    RValue_Assign(r, &g_Rollback.eventParam);
    return true;
}
bool Get_GameRunning(CInstance*, int32_t, RValue* r)
{
    RValue_Release(r);
    RValue_InitBool(r, g_Rollback.running);
    return true;
}
bool Get_ApiServer(CInstance*, int32_t, RValue* r)
{
    const std::string arg = Rollback_CommandLineValue("api_env");
    const std::string host = !arg.empty() && Rollback_ValidHost(arg.c_str()) ? arg
                             : g_Rollback.apiHost.empty()                     ? kDefaultApiHost
                                                                              : g_Rollback.apiHost;
    RValue_SetString(r, ("https://" + host).c_str());
    return true;
}

const BuiltinVariableRow kVariables[] = {
    {"rollback_current_frame", Get_CurrentFrame, nullptr}, {"rollback_confirmed_frame", Get_ConfirmedFrame, nullptr},
    {"rollback_event_id", Get_EventId, nullptr},           {"rollback_event_param", Get_EventParam, nullptr},
    {"rollback_game_running", Get_GameRunning, nullptr},   {"rollback_api_server", Get_ApiServer, nullptr},
};

}  // namespace

std::string Rollback_CommandLineValue(const char* key)
{
    if (g_pFileProgramArguments == nullptr) return {};
    const std::vector<std::string>& a = *g_pFileProgramArguments;
    const size_t n = strlen(key);
    for (size_t k = 1; k < a.size(); ++k) {
        if (a[k].compare(0, n, key) != 0) continue;
        const size_t eq = a[k].find('=');
        if (eq == std::string::npos) continue;
        return a[k].substr(eq + 1);
    }
    return {};
}

bool Rollback_ValidHost(const char* host)
{
    if (host == nullptr || host[0] == '\0') return false;
    for (const char* p = host; *p; ++p)
        if (*p == '/' || *p == '@' || *p == ' ' || *p == '\t' || *p == '\\' || static_cast<unsigned char>(*p) < 0x20)
            return false;
    return true;
}

void Rollback_RegisterBuiltins() { Function_Attach(kFunctions); }

void Rollback_RegisterVariables() { Variable_BuiltIn_Attach(kVariables); }
