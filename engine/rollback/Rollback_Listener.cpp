#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/Error.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "core/Variable.h"
#include "core/ZBObjectBase.h"
#include "library/Function_Math.h"
#include "objects/Command_Instance.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Function_Instance.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "platform/Console.h"
#include "platform/Timing.h"
#include "rollback/Rollback_Blocks.h"
#include "rollback/Rollback_Input.h"
#include "rollback/Rollback_State.h"
#include "rollback/Rollback_Stream.h"
#include "rollback/Rollback_Sync.h"
#include "rooms/Layer.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_EntryPoints.h"
#include "sprites/Sprite_Main.h"

RollbackState g_Rollback;
RollbackRunnerSteps g_RollbackRunnerSteps;

constexpr int32_t kRollbackEventSub = 78;

void Rollback_SetEventParam(const RValue* value)
{
    if (KindOf(&g_Rollback.eventParam) == VALUE_STRUCT && g_Rollback.eventParam.pObj)
        GC_RemoveRoot(g_Rollback.eventParam.pObj);
    RValue_Release(&g_Rollback.eventParam);
    RValue_InitUndefined(&g_Rollback.eventParam);
    if (value == nullptr) return;
    RValue_CopyConstruct(&g_Rollback.eventParam, value);
    if (KindOf(value) == VALUE_STRUCT && value->pObj) GC_AddRoot(value->pObj);
}

// ---------------------------------------------------------------------------
// Player information and preferences.

void Rollback_AddPlayerInfo(int32_t player, bool guest)
{
    PlayerInfo& info = g_Rollback.playerInfo[player];
    if (info.avatarSprite >= 0) Sprite_Delete(info.avatarSprite);
    info.name = "player " + std::to_string(player);
    info.avatarUrl.clear();
    info.status = "JOINED";
    info.guest = guest;
    info.userId.clear();
    // The avatar: a circle in the drawing colour. Without a surface to draw
    // it on (no display) the sprite stays empty.
    info.avatarSprite = Sprite_AddEmpty();
    Sprite_CreateCircle(info.avatarSprite);
}

void Rollback_ClearPlayerInfo()
{
    for (const auto& [player, info] : g_Rollback.playerInfo)
        if (info.avatarSprite >= 0) Sprite_Delete(info.avatarSprite);
    g_Rollback.playerInfo.clear();
}

void Rollback_PrefsFromValue(const RValue* value, PlayerPrefs* out)
{
    RollbackWriter w;
    Rollback_WriteSingleValue(w, value);
    if (w.Size() > ROLLBACK_PREFS_BYTES) {
        ErrorConsole_Output("Rollback: a preferences value takes %zu bytes, more than the %d a player may have; it is "
                            "refused.\n",
                            w.Size(), ROLLBACK_PREFS_BYTES);
        *out = PlayerPrefs{};
        return;
    }
    *out = PlayerPrefs{};
    if (w.Size() > 0) memcpy(out->data, w.Data(), w.Size());
    out->size = static_cast<int32_t>(w.Size());
    out->valid = true;
}

void Rollback_ValueFromPrefs(const PlayerPrefs& prefs, RValue* out)
{
    const int32_t size = prefs.size < 0 ? 0 : (prefs.size > ROLLBACK_PREFS_BYTES ? ROLLBACK_PREFS_BYTES : prefs.size);
    if (!Rollback_ReadSingleValue(prefs.data, size, out)) RValue_InitUndefined(out);
}

namespace {

void AddString(ZBObjectBase* s, const char* name, const std::string& text)
{
    s->AddString(name, text.c_str(), PROP_DEFAULT);
}

// The name of a player without information: "local player <id>" with one
// player or in a sync test; else reported.
bool LocalName(int32_t player, std::string* name)
{
    if (g_Rollback.players == 1 || g_Rollback.sessionType == ROLLBACK_SYNC_TEST) {
        *name = "local player " + std::to_string(player);
        return true;
    }
    Error_Report("Failed to get user info for player_id %d.", player);
    return false;
}

}  // namespace

void Rollback_PlayerInfoStruct(int32_t player, RValue* out)
{
    ZBObjectBase* s = RValue_SetNewStruct(out);
    if (player < 0 || player >= g_Rollback.players) {
        Error_Report("Info player_id %d is out of range.", player);
        return;
    }
    auto it = g_Rollback.playerInfo.find(player);
    std::string name;
    if (it != g_Rollback.playerInfo.end()) AddString(s, "player_name", it->second.name);
    else if (LocalName(player, &name)) AddString(s, "player_name", name);
    const PlayerInfo info = it != g_Rollback.playerInfo.end() ? it->second : PlayerInfo{};
    AddString(s, "player_avatar_url", info.avatarUrl);
    s->AddInt("player_avatar_sprite", info.avatarSprite, PROP_DEFAULT);
    AddString(s, "player_type", info.guest ? "Guest" : "User");
    AddString(s, "player_user_id", info.userId);
}

// ---------------------------------------------------------------------------
// Player objects.

namespace {

constexpr const char* kUnmanagedPlayer = "Player objects must be managed when running multiplayer games.";

// Makes one player object whole (registered, its members set, its Create
// event run); false when the object made is not managed. The report of that
// is the caller's, once the objects are made: it raises a script error,
// which would leave this object, and the players after it, unmade.
bool MakePlayerObject(int32_t layerId, int32_t player)
{
    ErrorConsole_Output("Creating player object for player %d.\n", player);
    if (g_Rollback.playerObject == -1) {
        ErrorConsole_Output("If player objects are created manually, make sure they are managed or multiplayer may "
                            "not work correctly.\n");
        return true;
    }
    if (!Object_Exists(g_Rollback.playerObject)) {
        ErrorConsole_Output("Could not find the provided player object: %d.\n", g_Rollback.playerObject);
        return true;
    }
    CInstance* i = Instance_CreateAtDepth(g_RunRoom, 0, 0, 0, g_Rollback.playerObject, layerId);
    if (i == nullptr) return true;
    const bool managed = (i->m_instanceFlags & INSTANCE_MANAGED) != 0;
    g_Rollback.playerObjects[player] = i->m_id;
    auto it = g_Rollback.playerInfo.find(player);
    std::string name;
    if (it != g_Rollback.playerInfo.end()) AddString(i, "player_name", it->second.name);
    else if (LocalName(player, &name)) AddString(i, "player_name", name);
    const PlayerInfo info = it != g_Rollback.playerInfo.end() ? it->second : PlayerInfo{};
    i->AddReal("player_id", player, PROP_DEFAULT);
    i->AddBool("player_local", player == g_Rollback.localPlayer, PROP_DEFAULT);
    AddString(i, "player_avatar_url", info.avatarUrl);
    i->AddReal("player_avatar_sprite", info.avatarSprite, PROP_DEFAULT);
    AddString(i, "player_type", info.guest ? "Guest" : "User");
    AddString(i, "player_user_id", info.userId);
    RValue prefs;
    RValue_InitUndefined(&prefs);
    auto p = g_Rollback.playerPrefs.find(player);
    if (p != g_Rollback.playerPrefs.end() && p->second.valid) Rollback_ValueFromPrefs(p->second, &prefs);
    i->AddRValue("player_prefs", &prefs, PROP_DEFAULT);
    RValue_Release(&prefs);
    Perform_EventCatch(i, i, EVENT_PRECREATE, 0);
    Perform_EventCatch(i, i, EVENT_CREATE, 0);
    i->m_instanceFlags |= INSTANCE_CREATED;
    return managed;
}

}  // namespace

void Rollback_CreatePlayerObject(int32_t layerId, int32_t player)
{
    if (!MakePlayerObject(layerId, player)) Error_Report("%s", kUnmanagedPlayer);
}

namespace {

CLayer* PlayerLayer()
{
    if (g_RunRoom == nullptr) return nullptr;
    const char* name = g_Rollback.playerLayer.empty() ? "Instances" : g_Rollback.playerLayer.c_str();
    return Room_FindLayerByName(g_RunRoom, name);
}

constexpr const char* kNoPlayerLayer = "Could not get the layer to create players. You should pass layer name to the "
                                       "rollback_define_player function or create Instances layer.";

}  // namespace

void Rollback_CreatePlayerObjects()
{
    ErrorConsole_Output("Creating %d player objects in room.\n", static_cast<int32_t>(g_Rollback.playerObjects.size()));
    CLayer* layer = PlayerLayer();
    if (layer == nullptr) {
        Error_Report("%s", kNoPlayerLayer);
        return;
    }
    std::vector<int32_t> players;
    for (const auto& [player, id] : g_Rollback.playerObjects) players.push_back(player);
    // A player object's Create event may start another game, whose players
    // are not these, or leave this one.
    const uint64_t backend = Session_BackendNumber();
    bool managed = true;
    for (int32_t player : players) {
        if (Session_BackendNumber() != backend || g_Rollback.resetRequested) break;
        // Found again for each: a Create event may have destroyed the layer.
        if (player != players.front() && (layer = PlayerLayer()) == nullptr) {
            Error_Report("%s", kNoPlayerLayer);
            return;
        }
        managed = MakePlayerObject(layer->m_id, player) && managed;
    }
    if (!managed) Error_Report("%s", kUnmanagedPlayer);
}

// ---------------------------------------------------------------------------
// The state summary.

namespace {

template <typename T>
bool ReadAt(const uint8_t* bytes, int32_t length, int32_t* pos, T* out)
{
    if (*pos < 0 || length - *pos < static_cast<int32_t>(sizeof(T))) return false;
    memcpy(out, bytes + *pos, sizeof(T));
    *pos += static_cast<int32_t>(sizeof(T));
    return true;
}

}  // namespace

void Rollback_StateSummary(const uint8_t* bytes, int32_t length)
{
    uint64_t frame = 0;
    int32_t room = 0, pos = 0;
    if (!ReadAt(bytes, length, &pos, &frame) || !ReadAt(bytes, length, &pos, &room)) return;
    ErrorConsole_Output("** state summary **\n");
    ErrorConsole_Output("current frame: %d, current room: %d\n", static_cast<int32_t>(frame), room);
    ErrorConsole_Output("size: %d bytes\n\n", length);
    std::vector<CInstance*> instances;
    if (!Rollback_DeserialiseDetached(bytes, length, &pos, &instances)) return;
    ErrorConsole_Output("number of instances: %d\n", static_cast<int32_t>(instances.size()));
    for (CInstance* i : instances) {
        const char* name = Object_Exists(i->m_objectIndex) ? Object_GetName(i->m_objectIndex) : "<undefined>";
        ErrorConsole_Output("- %s, x: %4f, y: %4f\n", name, i->m_x, i->m_y);
    }
    ErrorConsole_Output("\n");
    Rollback_FreeDetached(instances);
    const int32_t inputBytes = static_cast<int32_t>(g_RollbackInputs.last.size());
    if (length - pos < inputBytes + static_cast<int32_t>(sizeof(RandomState))) return;
    ErrorConsole_Output("\ninput data:\n");
    for (int32_t k = 0; k < inputBytes; ++k) ErrorConsole_Output("%02x ", bytes[pos + k]);
    ErrorConsole_Output("\n");
    pos += inputBytes;
    RandomState r;
    memcpy(&r, bytes + pos, sizeof r);
    ErrorConsole_Output("random state:\n");
    ErrorConsole_Output("seed: %d\n", r.seed);
    ErrorConsole_Output("index: %d\n", r.index);
    ErrorConsole_Output("state: ");
    for (uint32_t w : r.words) ErrorConsole_Output("%04x ", w);
    ErrorConsole_Output("\n");
}

// ---------------------------------------------------------------------------
// The listener.

namespace {

void PerformRollbackEvent(int64_t code, const RValue* param)
{
    g_Rollback.eventId = code;
    Rollback_SetEventParam(param);
    Perform_EventAll(EVENT_OTHER, kRollbackEventSub);
}

int32_t IntAt(const uint8_t* event, int32_t length, int32_t index)
{
    int32_t v = 0;
    const int32_t at = 4 + index * 4;
    if (at + 4 <= length) memcpy(&v, event + at, 4);
    return v;
}

// A text field from offset at: at most max characters, within the record.
std::string TextAt(const uint8_t* event, int32_t length, int32_t at, int32_t max)
{
    if (at >= length) return {};
    const size_t n = strnlen(reinterpret_cast<const char*>(event + at), static_cast<size_t>(std::min(length - at, max)));
    return std::string(reinterpret_cast<const char*>(event + at), n);
}

void StartOfPlay()
{
    RollbackState& s = g_Rollback;
    if (!s.lateJoin && s.localPlayer >= 0) s.playerObjects[s.localPlayer] = -1;
    if (s.sessionType == ROLLBACK_SYNC_TEST)
        for (int32_t i = 0; i < s.players; ++i) s.playerObjects[i] = -1;
    if (s.sessionType == ROLLBACK_SINGLE_PLAYER || s.sessionType == ROLLBACK_SYNC_TEST) Rollback_SetupInputs(s.players);
    s.running = true;
    if (s.lateJoin) return;
    Random_SetSeed(static_cast<uint32_t>(s.randomSeed));
    Random_GetState(&s.random);
    if (g_RunRoom == nullptr) return;
    for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
        if ((i->m_instanceFlags & INSTANCE_MANAGED) && !(i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING)))
            i->m_imageIndex = 0;
}

void SetStatus(int32_t player, const char* status)
{
    auto it = g_Rollback.playerInfo.find(player);
    if (it != g_Rollback.playerInfo.end()) it->second.status = status;
}

// The readable states this listener wrote and has not been given back,
// with their lengths (the ring's, a few more while a frame runs again) and
// the plan their instance block follows (Rollback_LastBlockPlan).
struct WrittenState {
    const void* state;
    int32_t length;
    uint32_t plan;
    // g_RoomInstanceLinks as the state was written.
    uint32_t links;
    // The last instance id handed out as the state was written.
    int32_t idCounter = 0;
};
struct WrittenStates {
    static constexpr size_t kKept = 64;
    std::vector<WrittenState> states;
};
WrittenStates s_written;

void NoteWritten(const void* state, int32_t length, uint32_t plan)
{
    auto& states = s_written.states;
    for (WrittenState& w : states)
        if (w.state == state) {
            w = {state, length, plan, g_RoomInstanceLinks, g_InstanceIdCounter};
            return;
        }
    if (states.size() >= WrittenStates::kKept) states.erase(states.begin());
    states.push_back({state, length, plan, g_RoomInstanceLinks, g_InstanceIdCounter});
}

const WrittenState* Written(const void* state, int32_t length)
{
    for (const WrittenState& w : s_written.states)
        if (w.state == state) return w.length == length ? &w : nullptr;
    return nullptr;
}

// The state written last, while it has not been given back: the sync test
// loads it over the state saved after it.
WrittenState s_lastWritten = {nullptr, 0, 0, 0};

// The state written last when its instance block follows the plan a patch
// would follow now (it is one of that plan's), else null.
const WrittenState* LastOfPlan()
{
    const uint32_t plan = Rollback_LastBlockPlan();
    if (plan == 0 || s_lastWritten.state == nullptr) return nullptr;
    const WrittenState* w = Written(s_lastWritten.state, s_lastWritten.length);
    return w && w->plan == plan ? w : nullptr;
}
bool WasWritten(const void* state, int32_t length) { return Written(state, length) != nullptr; }

void ForgetWritten(const void* block)
{
    if (block == s_lastWritten.state) s_lastWritten = {nullptr, 0, 0, 0};
    auto& states = s_written.states;
    for (size_t k = 0; k < states.size(); ++k)
        if (states[k].state == block) {
            states[k] = states.back();
            states.pop_back();
            return;
        }
}

// The most ids a load hands out again (the instances made since its state
// was written); past them the count goes on.
constexpr int32_t kMaxIdsHandedAgain = 4096;

// After a load of a state written when the last id handed out was saved:
// the ids handed out since go back to be handed out again, so that a frame
// run again makes its instances under the ids the first run made them under
// and saves the same state. Only when every instance still holding one of
// them is destroyed (the load took away those made after its frame): they
// leave the id map now, as they would when freed. An instance alive under
// one of them (one the load leaves alone) keeps the count going on.
void Rollback_HandIdsAgain(int32_t saved)
{
    const int32_t now = g_InstanceIdCounter;
    if (saved >= now || saved < 0 || now - saved > kMaxIdsHandedAgain) return;
    for (int32_t id = saved + 1; id <= now; ++id) {
        const CInstance* i = Instance_FindById(id);
        if (i && !(i->m_instanceFlags & INSTANCE_DESTROYED)) return;
    }
    for (int32_t id = saved + 1; id <= now; ++id)
        for (CInstance* i = Instance_FindById(id); i; i = Instance_FindById(id)) {
            // Two instances under one id, the second alive: the count goes on.
            if (!(i->m_instanceFlags & INSTANCE_DESTROYED)) return;
            Instance_RemoveFromIdMap(i);
            if (Instance_FindById(id) == i) return;
        }
    // Ids that started again before the state stay so: instances made before
    // that still hold ids the count reaches again.
    Command_RewindInstanceIdCounter(saved);
}

// The state's first bytes: the frame and the room.
constexpr int32_t kStateHeader = 12;
int32_t RoomIndex() { return g_RollbackRunnerSteps.roomIndex ? g_RollbackRunnerSteps.roomIndex() : -1; }

class TXSessionListener final : public SessionListener {
public:
    bool SaveGameState(uint8_t** state, int32_t* length, int32_t** list, int32_t* listSize) override
    {
        // The state is written straight into a block that is then handed
        // over; the next save starts a block of the last state's size.
        static RollbackWriter w;
        static size_t lastLength = 0;
        w.Clear();
        w.Reserve(lastLength + lastLength / 16 + 256);
        w.Put<uint64_t>(static_cast<uint64_t>(g_Rollback.currentFrame));
        w.Put<int32_t>(RoomIndex());
        const size_t at = w.Size();
        static std::vector<int32_t> ids;
        int32_t count = 0;
        // Only the sync test loads a state over the one it has just saved,
        // and a state it only compares with another is never loaded over.
        const bool noted = g_Rollback.sessionType == ROLLBACK_SYNC_TEST && !Sync_Comparing();
        // It loads the state written before this one over it (the frame's
        // run again matched that state's run and wrote nothing): a patch
        // finds what that one differs in as it writes.
        const WrittenState* earlier = noted ? LastOfPlan() : nullptr;
        const uint8_t* earlierBytes = earlier ? static_cast<const uint8_t*>(earlier->state) : nullptr;
        const size_t earlierLength = earlier ? static_cast<size_t>(earlier->length) : 0;
        // When the ring loads that state right after, checked, the patch
        // sets the room's values to it as it goes.
        const bool setEarlier = earlierBytes && earlierBytes == Sync_LoadAfterSave();
        const bool patched =
            earlier ? Rollback_PatchInstancesOver(w, &ids, &count, earlierBytes, earlierLength, setEarlier)
                    : Rollback_PatchInstances(w, &ids, &count, noted);
        if (!patched && !Rollback_SerialiseInstances(w, &ids, &count, noted)) return false;
        if (g_RollbackSession) {
            g_RollbackSession->lastStateSize = static_cast<int32_t>(w.Size() - at);
            g_RollbackSession->lastStateCount = count;
        }
        w.Put(g_RollbackInputs.last.data(), g_RollbackInputs.last.size());
        RandomState r;
        Random_GetState(&r);
        w.Put(&r, sizeof r);
        lastLength = w.Size();
        *length = static_cast<int32_t>(w.Size());
        const bool readable = w.Readable();
        *state = w.Detach();
        if (readable) {
            NoteWritten(*state, *length, Rollback_LastBlockPlan());
            Rollback_MapBlock(*state, *length);
        }
        s_lastWritten = {readable ? *state : nullptr, readable ? *length : 0, 0, 0};
        *listSize = static_cast<int32_t>(ids.size() * 4);
        *list = static_cast<int32_t*>(RollbackBlock_Take(ids.size() * 4));
        memcpy(*list, ids.data(), ids.size() * 4);
        return true;
    }
    bool SaveMatches(const uint8_t* state, int32_t length, const int32_t* list, int32_t listSize) override
    {
        // A state this listener wrote whose instance block follows the plan
        // that still holds; the frame and room first.
        const WrittenState* written = state ? Written(state, length) : nullptr;
        if (written == nullptr || length < kStateHeader) return false;
        uint64_t frame = 0;
        int32_t room = 0;
        memcpy(&frame, state, 8);
        memcpy(&room, state + 8, 4);
        if (frame != static_cast<uint64_t>(g_Rollback.currentFrame) || room != RoomIndex()) return false;
        const size_t end =
            Rollback_InstancesMatch(written->plan, state, static_cast<size_t>(length), kStateHeader, list, listSize);
        // Then the inputs and the random state, as the save ends.
        const std::vector<uint8_t>& inputs = g_RollbackInputs.last;
        RandomState r;
        Random_GetState(&r);
        if (end == 0 || static_cast<size_t>(length) != end + inputs.size() + sizeof r ||
            (!inputs.empty() && memcmp(state + end, inputs.data(), inputs.size()) != 0) ||
            memcmp(state + end + inputs.size(), &r, sizeof r) != 0)
            return false;
        if (g_RollbackSession) {
            g_RollbackSession->lastStateSize = static_cast<int32_t>(end - kStateHeader);
            g_RollbackSession->lastStateCount = list[0];
        }
        return true;
    }
    bool CompressState(const uint8_t*, int32_t, uint8_t**, int32_t*) override { return false; }
    bool LoadGameState(const uint8_t* state, int32_t length, const int32_t* list, int32_t listSize) override
    {
        int32_t pos = 0;
        uint64_t frame = 0;
        int32_t room = 0;
        if (!ReadAt(state, length, &pos, &frame) || !ReadAt(state, length, &pos, &room)) return false;
        // The instance block ends before the inputs and the random state: a
        // state cut short anywhere is refused before any of it is applied.
        const int32_t inputBytes = static_cast<int32_t>(g_RollbackInputs.last.size());
        const int32_t tail = inputBytes + static_cast<int32_t>(sizeof(RandomState));
        if (length - pos < tail) return false;
        const int64_t before = g_Rollback.currentFrame;
        g_Rollback.currentFrame = static_cast<int64_t>(frame);
        // A state this listener wrote, handed back by the ring with its
        // checksum just verified, holds the writer's bytes unchanged.
        const WrittenState* record = state == Sync_VerifiedState() ? Written(state, length) : nullptr;
        const bool written = record != nullptr;
        // No instance was linked anew into the room's lists since it was
        // written: the instances keep its order.
        const bool listsKept = written && record->links == g_RoomInstanceLinks;
        // The world's state, when the ring vouches for it and this listener
        // wrote it: its instance block follows the same header.
        const SavedFrame* now = written ? Sync_WorldState() : nullptr;
        RollbackWorldState world;
        if (now && WasWritten(now->state, now->stateSize))
            world = {now->state, now->stateSize, pos, now->list, now->listSize};
        if (!Rollback_DeserialiseInstances(state, length - tail, &pos, list, listSize, written,
                                           world.bytes ? &world : nullptr, listsKept)) {
            g_Rollback.currentFrame = before;
            return false;
        }
        if (const WrittenState* w = record ? record : Written(state, length)) Rollback_HandIdsAgain(w->idCounter);
        if (inputBytes > 0) memcpy(g_RollbackInputs.last.data(), state + pos, static_cast<size_t>(inputBytes));
        pos += inputBytes;
        RandomState r;
        memcpy(&r, state + pos, sizeof r);
        if (r.index < 0 || r.index > 15) r.index = 0;
        Random_SetState(&r);
        return true;
    }
    bool DecompressState(const uint8_t*, int32_t, uint8_t**, int32_t*) override { return false; }
    bool LogGameState(const char*, const uint8_t* bytes, int32_t length) override
    {
        ErrorConsole_Output("--------------------------\n");
        Rollback_StateSummary(bytes, length);
        ErrorConsole_Output("\n");
        for (int32_t k = 0; k < length; ++k) {
            ErrorConsole_Output("%02x ", bytes[k]);
            if ((k + 1) % 32 == 0) ErrorConsole_Output("\n");
        }
        ErrorConsole_Output("\n--------------------------\n");
        return false;
    }
    bool ReportStateDiff(const uint8_t* base, int32_t baseLength, const uint8_t* rollback,
                         int32_t rollbackLength) override
    {
        Rollback_DiffStates(base, baseLength, rollback, rollbackLength, false);
        return true;
    }
    void* AllocateBuffer(int32_t size) override { return RollbackBlock_Take(static_cast<size_t>(size > 0 ? size : 1)); }
    void FreeBuffer(void* block) override
    {
        ForgetWritten(block);
        Rollback_UnmapBlock(block);
        RollbackBlock_Give(block);
    }
    bool AdvanceFrame() override { return Rollback_AdvanceFrame(); }
    bool PlayersReady() override
    {
        if (g_Rollback.running) return true;
        for (const auto& [player, id] : g_Rollback.playerObjects) {
            auto it = g_Rollback.playerInfo.find(player);
            if (it == g_Rollback.playerInfo.end()) return false;
            // An avatar of 1 x 1 is not made yet (its image still to come).
            const int32_t sprite = it->second.avatarSprite;
            const CSprite* avatar = Sprite_Exists(sprite) ? Sprite_Data(sprite) : nullptr;
            if (avatar == nullptr || (avatar->m_width == 1 && avatar->m_height == 1)) return false;
        }
        return true;
    }
    bool OnEvent(const uint8_t* event, int32_t length) override;
};

bool TXSessionListener::OnEvent(const uint8_t* event, int32_t length)
{
    if (length < 4) return false;
    int32_t code = 0;
    memcpy(&code, event, 4);
    RValue param;
    RValue_InitUndefined(&param);
    ZBObjectBase* s = RValue_SetNewStruct(&param);
    RollbackState& st = g_Rollback;
    const int32_t player = IntAt(event, length, 0);
    bool perform = true;
    switch (code) {
    case ROLLBACK_EVENT_CONNECTED:
        ErrorConsole_Output("Connected to player %d.\n", player);
        st.playerObjects[player] = -1;
        s->AddReal("player_id", player, PROP_DEFAULT);
        break;
    case ROLLBACK_EVENT_SYNCHRONIZING: {
        const int32_t count = IntAt(event, length, 1), total = IntAt(event, length, 2);
        if (count == 1)
            ErrorConsole_Output("Synchronizing with player %d, progress: %d%%\n", player, total ? 100 / total : 0);
        s->AddReal("player_id", player, PROP_DEFAULT);
        s->AddReal("count", count, PROP_DEFAULT);
        s->AddReal("total", total, PROP_DEFAULT);
        break;
    }
    case ROLLBACK_EVENT_SYNCHRONIZED:
        ErrorConsole_Output("Synchronized with player %d.\n", player);
        s->AddReal("player_id", player, PROP_DEFAULT);
        break;
    case ROLLBACK_EVENT_RUNNING:
        ErrorConsole_Output("Game is running! You are player %u.\n", static_cast<uint32_t>(st.localPlayer));
        StartOfPlay();
        perform = false;
        break;
    case ROLLBACK_EVENT_DISCONNECTED: {
        ErrorConsole_Output("Disconnected from player %u.\n", static_cast<uint32_t>(player));
        auto it = st.playerObjects.find(player);
        if (it != st.playerObjects.end()) {
            // The entry goes first: the object's Destroy event may start or
            // leave a game, which empties the map.
            const int32_t id = it->second;
            st.playerObjects.erase(it);
            if (id != -1) Instance_DestroyTarget(nullptr, nullptr, id, true, false);
        }
        SetStatus(player, "DISCONNECTED");
        s->AddReal("player_id", player, PROP_DEFAULT);
        break;
    }
    case ROLLBACK_EVENT_TIME_SYNC: {
        const double fps = g_RollbackRunnerSteps.fps ? g_RollbackRunnerSteps.fps() : 60.0;
        const double wait = player * 1000000.0 / (fps > 0 ? fps : 60.0);
        const int64_t now = Timing_Time();
        // A wait past the clock's range (a game speed near 0) lasts as long
        // as the clock goes; none is no wait.
        if (!(wait > 0)) st.waitUntil = 0;
        else if (wait >= static_cast<double>(INT64_MAX - now)) st.waitUntil = INT64_MAX;
        else st.waitUntil = now + static_cast<int64_t>(wait);
        perform = false;
        break;
    }
    case ROLLBACK_EVENT_INTERRUPTED:
        ErrorConsole_Output("Connection to player %u interrupted, timeout: %d\n", static_cast<uint32_t>(player),
                            IntAt(event, length, 1));
        SetStatus(player, "INTERRUPTED");
        s->AddReal("player_id", player, PROP_DEFAULT);
        s->AddReal("timeout", IntAt(event, length, 1), PROP_DEFAULT);
        break;
    case ROLLBACK_EVENT_RESUMED:
        ErrorConsole_Output("Connection to player %u resumed.\n", static_cast<uint32_t>(player));
        SetStatus(player, "RESUMED");
        s->AddReal("player_id", player, PROP_DEFAULT);
        break;
    case ROLLBACK_EVENT_GAME_FULL:
        ErrorConsole_Output("Game is full!\n");
        Rollback_RequestReset();
        break;
    case ROLLBACK_EVENT_PLAYER_ASSIGNED: {
        const int32_t total = IntAt(event, length, 1), lateFrame = IntAt(event, length, 2);
        ErrorConsole_Output("Server says you are player %d of total %d players.\n", player, total);
        if (total < 1 || total > ROLLBACK_MAX_PLAYERS || player < 0 || player >= total) {
            // Not a seat of any game this session could play: nothing is taken.
            ErrorConsole_Output("Rollback: the assignment of player %d of %d players is refused.\n", player, total);
            perform = false;
            break;
        }
        Random_SetSeed(static_cast<uint32_t>(st.randomSeed));
        Random_GetState(&st.random);
        st.currentFrame = 0;
        if (lateFrame >= 0) {
            st.lateJoin = true;
            st.currentFrame = lateFrame;
        }
        st.localPlayer = player;
        st.players = total;
        st.assigned = true;
        Session_SetFrameDelay(st.frameDelay);
        Session_SetExtraNetworkLatency(st.extraLatency);
        if (st.prefsEnabled && st.defaultPrefs.valid)
            Session_SetLocalPlayerPrefs(st.defaultPrefs.data, st.defaultPrefs.size);
        Rollback_SetupInputs(st.players);
        s->AddReal("player_id", player, PROP_DEFAULT);
        s->AddReal("num_players", total, PROP_DEFAULT);
        break;
    }
    case ROLLBACK_EVENT_CLIENT_VERSION:
        ErrorConsole_Output("Client version unsupported\n");
        Rollback_RequestReset();
        break;
    case ROLLBACK_EVENT_PROTOCOL_VERSION:
        ErrorConsole_Output("Unsupported protocol version. Error: %s\n", TextAt(event, length, 5, 1024).c_str());
        Rollback_RequestReset();
        break;
    case ROLLBACK_EVENT_GAME_ENDED:
        ErrorConsole_Output("The game has ended. Error: %s\n", TextAt(event, length, 4, 1024).c_str());
        st.sessionActive = false;
        g_RollbackGameRunning = 0;
        Rollback_RequestReset();
        break;
    case ROLLBACK_EVENT_CHAT: {
        const int32_t to = IntAt(event, length, 1);
        const std::string text = TextAt(event, length, 12, 128);
        if (to == -1) ErrorConsole_Output("Received chat message from player %d to everyone: \"%s\".\n", player, text.c_str());
        else ErrorConsole_Output("Received chat message from player %d to %d: \"%s\".\n", player, to, text.c_str());
        AddString(s, "message", text);
        s->AddReal("from", player, PROP_DEFAULT);
        s->AddReal("to", to, PROP_DEFAULT);
        break;
    }
    case ROLLBACK_EVENT_PREFERENCES: {
        ErrorConsole_Output("Preferences set for player %d.\n", player);
        int32_t size = IntAt(event, length, 1);
        if (size < 0) size = 0;
        if (size > ROLLBACK_PREFS_BYTES) size = ROLLBACK_PREFS_BYTES;
        if (size > length - 12) size = length - 12 > 0 ? length - 12 : 0;
        PlayerPrefs prefs;
        prefs.size = size;
        prefs.valid = true;
        memcpy(prefs.data, event + 12, static_cast<size_t>(size));
        st.playerPrefs[player] = prefs;
        RValue value;
        Rollback_ValueFromPrefs(prefs, &value);
        s->AddRValue("preferences", &value, PROP_DEFAULT);
        RValue_Release(&value);
        s->AddReal("player_id", player, PROP_DEFAULT);
        break;
    }
    case ROLLBACK_EVENT_LATENCY:
        ErrorConsole_Output("Latency too high, not allowed to join game.\n");
        Rollback_RequestReset();
        break;
    case ROLLBACK_EVENT_PLAYER_JOINED: {
        ErrorConsole_Output("Player %d joined the game.\n", player);
        CLayer* layer = PlayerLayer();
        if (layer) Rollback_CreatePlayerObject(layer->m_id, player);
        else Error_Report("%s", kNoPlayerLayer);
        break;
    }
    default: break;
    }
    if (perform) PerformRollbackEvent(code, &param);
    RValue_Release(&param);
    return true;
}

TXSessionListener s_listener;

}  // namespace

SessionListener* Rollback_Listener() { return &s_listener; }
