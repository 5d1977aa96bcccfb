#include "runner/Run_SaveGame.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "animation/Sequence_Room.h"
#include "core/Code_Variable.h"
#include "core/Error.h"
#include "core/IBuffer.h"
#include "core/SaveValues.h"
#include "core/ValueText.h"
#include "core/Variable_Global.h"
#include "core/Variable_GlobalBuiltIn.h"
#include "data/Header.h"
#include "debug/Debug_Link.h"
#include "input/IO_State.h"
#include "input/IO_VirtualKeys.h"
#include "library/Buffer_Manager.h"
#include "objects/CollisionTree.h"
#include "objects/Command_Instance.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "particles/Particle_Effects.h"
#include "particles/Particle_Layer.h"
#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_ShaderAssets.h"
#include "rollback/Rollback_State.h"
#include "rooms/Layer.h"
#include "rooms/Room_Save.h"
#include "runner/Run_FrameClock.h"
#include "runner/Run_Room.h"
#include "runner/Run_RoomTable.h"
#include "scene/Graphics_Camera.h"
#include "scene/Graphics_RoomDraw.h"

namespace {

// A saved camera: its id, six 4x4 matrices, nine view values, the target,
// three script ids and two flags, four bytes each.
constexpr int32_t kSavedCameraBytes = (1 + 6 * 16 + 9 + 1 + 3 + 2) * 4;
// A saved virtual key: two 16-bit and ten 32-bit values.
constexpr int32_t kSavedVirtualKeyBytes = 2 * 2 + 10 * 4;

// The queued load: a buffer index (-1 none), the serial of its slot then, and
// whether the engine made the buffer (and frees it once applied). The index
// and serial, not the buffer, are kept so that a script freeing its buffer
// before the next step is noticed, also when a new buffer takes the index:
// that one is neither read as the saved game nor freed by the engine.
int32_t s_pendingIndex = -1;
uint32_t s_pendingSerial = 0;
bool s_pendingOwned = false;
// The rollback sessions started before the load was queued.
uint64_t s_pendingHooks = 0;

// The game-wide values, rows 1-18.
struct SavedRows {
    int32_t marker = 0, gameId = 0, room = -1, switchCode = ROOM_SWITCH_NONE, transitionKind = 0;
    int32_t score = 0, showScore = 0, showScoreSet = 0;
    std::string captionScore;
    int32_t lives = 0, showLives = 0;
    std::string captionLives;
    double health = 0;
    int32_t showHealth = 0;
    std::string captionHealth;
    int32_t cursorSprite = -1, stepCounter = 0, drawEnabled = 1;
};

// A caption; none is written as an empty text.
void WriteCaption(IBuffer* b, const RefString* caption) { SaveText(b, caption && caption->text ? caption->text : ""); }

void WriteF64(IBuffer* b, double v)
{
    RValue r;
    RValue_InitReal(&r, v);
    b->Write(buffer_f64, &r);
}

bool ReadRows(IBuffer* b, SavedRows& s)
{
    SaveReader r{b};
    s.marker = r.S32();
    if (!r.ok || s.marker != GAME_SAVE_MARKER) return false;
    s.gameId = r.S32();
    s.room = r.S32();
    s.switchCode = r.S32();
    s.transitionKind = r.S32();
    s.score = r.S32();
    s.showScore = r.S32();
    s.showScoreSet = r.S32();
    s.captionScore = r.Text();
    s.lives = r.S32();
    s.showLives = r.S32();
    s.captionLives = r.Text();
    s.health = r.Next(buffer_f64);
    s.showHealth = r.S32();
    s.captionHealth = r.Text();
    s.cursorSprite = r.S32();
    s.stepCounter = r.S32();
    s.drawEnabled = r.S32();
    return r.ok;
}

// An empty caption is saved as an empty text and read back as none (both
// read as "" in scripts).
void ReplaceCaption(RefString** stored, const std::string& text)
{
    if (*stored) RefString_Release(*stored);
    *stored = text.empty() ? nullptr : RefString_New(text.c_str());
}

void ApplyRows(const SavedRows& s)
{
    GlobalGameState& g = g_GlobalGame;
    g_RoomSwitchCode = s.switchCode;
    g.transitionKind = s.transitionKind;
    g.score = s.score;
    g.showScore = s.showScore != 0;
    g.showScoreSet = s.showScoreSet != 0;
    ReplaceCaption(&g.captionScore, s.captionScore);
    g.lives = s.lives;
    g.showLives = s.showLives != 0;
    ReplaceCaption(&g.captionLives, s.captionLives);
    g.health = s.health;
    g.showHealth = s.showHealth != 0;
    ReplaceCaption(&g.captionHealth, s.captionHealth);
    g.cursorSprite = s.cursorSprite;
    g_DrawStepCounter = s.stepCounter;
    g_RunState.frame.drawEnabled = s.drawEnabled != 0;
}

// ---- the whole-state check --------------------------------------------------------------------
// Every block is read and checked against the bytes left and the game's
// tables before anything of the running game changes.

bool Refuse(const char* block, int32_t offset)
{
    ErrorConsole_Output("Saved game refused: the %s block is damaged or from another game (byte %d)\n", block, offset);
    return false;
}

// Passes over that many 4-byte items one read at a time: in a buffer
// aligned wider than 4 each item is padded, so their bytes are not count * 4.
void SkipItems(SaveReader& r, int32_t count)
{
    for (int32_t k = 0; k < count && r.ok; ++k) r.U32();
}

bool CheckGlobals(IBuffer* b)
{
    SaveReader r{b};
    if (r.S32() != g_VariableGlobalCount || !r.ok) return false;
    for (int32_t k = 0; k < g_VariableGlobalCount; ++k) {
        RValue v;
        RValue_InitUndefined(&v);
        const bool ok = RValue_ReadFromBuffer(&v, b);
        RValue_Release(&v);
        if (!ok) return false;
    }
    const int32_t flags = r.Count(4);
    SkipItems(r, flags);
    return r.ok;
}

// ids, when given, gets the ids of the saved cameras.
bool CheckCameras(IBuffer* b, std::vector<int32_t>* ids = nullptr)
{
    SaveReader r{b};
    const int32_t count = r.Count(4);
    for (int32_t k = 0; k < count && r.ok; ++k) {
        const int32_t used = r.S32();
        if (used == 0) continue;
        if (used != 1 || r.Left() < kSavedCameraBytes) return false;
        const int32_t id = r.S32();
        if (id < 0 || id >= count) return false;
        if (ids) ids->push_back(id);
        SkipItems(r, kSavedCameraBytes / 4 - 1);
    }
    return r.ok;
}

bool CheckRooms(IBuffer* b, int32_t current)
{
    SaveReader r{b};
    const int32_t slots = r.Count(4);
    // From the highest id no new instance or layer element id can be counted.
    const int32_t nextId = r.S32();
    const int32_t nextElementId = r.S32();
    if (!r.ok || current < 0 || current >= slots || nextId == INT32_MAX || nextElementId == INT32_MAX) return false;
    for (int32_t k = 0; k < slots; ++k) {
        const int32_t used = r.S32();
        if (!r.ok || (used != 0 && used != 1) || (k == current && used == 0)) return false;
        // The table of a game that added rooms while it ran is longer than
        // the game's own (until it adds them again): slots past that are
        // loaded only when they hold nothing, as no room of the game gives a
        // room there its definition.
        if (used == 1 && (k >= Room_Count() || !Room_CheckSaved(b, Shader_Exists, Room_Get(k)))) return false;
    }
    return true;
}

bool CheckVirtualKeys(IBuffer* b)
{
    // The key block is written as raw bytes, not aligned to the buffer: read
    // as the loader reads it.
    SaveReader r{b};
    int32_t head[2] = {};
    if (r.Left() < static_cast<int64_t>(sizeof head) || b->ReadData(head, 2, 4) != static_cast<int32_t>(sizeof head))
        return false;
    const int32_t tag = head[0];
    const int32_t count = head[1];
    if (tag != IO_VIRTUAL_KEY_SAVE_TAG || count < 0 || count > IO_VIRTUAL_KEY_SLOTS) return false;
    return static_cast<int64_t>(count) * kSavedVirtualKeyBytes <= r.Left();
}

// A pending room switch names a room of the game, as room_goto lets only
// those through (the next step would start any other, growing the room table
// to its number), or a code the frame carries out. Any other negative code
// would stay set for good and stop every event batch early.
bool SavedSwitchCodeValid(int32_t code)
{
    if (RoomSwitch_IsRoom(code)) return Room_Exists(code);
    return code == ROOM_SWITCH_NONE || code == ROOM_SWITCH_GAME_END || code == ROOM_SWITCH_RESTART ||
           code == ROOM_SWITCH_ABORT;
}

bool CheckState(IBuffer* b)
{
    SavedRows rows;
    int32_t at = b->Position();
    if (!ReadRows(b, rows) || !SavedSwitchCodeValid(rows.switchCode)) return Refuse("game values", at);
    at = b->Position();
    if (!CheckGlobals(b)) return Refuse("global variables", at);
    at = b->Position();
    if (!CheckCameras(b)) return Refuse("cameras", at);
    at = b->Position();
    if (!CheckRooms(b, rows.room)) return Refuse("rooms", at);
    at = b->Position();
    if (!CheckVirtualKeys(b)) return Refuse("virtual keys", at);
    return true;
}

// ---- applying a checked state -----------------------------------------------------------------

void DeleteRoom(CRoom*& room)
{
    if (room == nullptr) return;
    // The views' cameras belong to the loaded camera set now.
    for (RoomView& v : room->m_views) v.cameraId = -1;
    Room_ReleaseLayerElements(room);
    delete room;
    room = nullptr;
}

// An instance destroyed in the event that saved is read back marked, on its
// room's list: counted, the room's end-of-step sweep drops it as it would
// have dropped it in the saving game. So is one whose destruction waited to
// be confirmed (a rollback session's): uncounted, the sweep never looked at
// it and it stayed in the room for good, skipped by every event and draw.
void CountDestroyedInstances(CRoom* room)
{
    room->m_destroyedCount = 0;
    room->m_pendingDestroyCount = 0;
    for (const RoomInstanceList* list : {&room->m_active, &room->m_inactive})
        for (const CInstance* i = list->first; i; i = i->m_roomNext) {
            if (i->m_instanceFlags & INSTANCE_DESTROYED) ++room->m_destroyedCount;
            // The sweep takes these from the active list only.
            else if (list == &room->m_active && (i->m_instanceFlags & INSTANCE_DESTROY_PENDING))
                ++room->m_pendingDestroyCount;
        }
}

// No physics state is saved (a save is refused while a room's data turns
// physics on): a room read back has the world its definition gives it, made
// anew, and none the game made itself. Kept, that world would step the loaded
// room in place of its instances' motion and collisions.
void ResetPhysicsWorld(CRoom* room, const CRoom* definition)
{
    if (room->m_physicsWorld && g_RoomPhysicsHooks.destroyWorld) g_RoomPhysicsHooks.destroyWorld(room);
    if (definition && definition->m_physicsWorld && g_RoomPhysicsHooks.copyWorld)
        g_RoomPhysicsHooks.copyWorld(room, definition);
}

// The highest id an instance of the loaded rooms holds, at least floor.
int32_t HighestLoadedId(int32_t floor)
{
    int32_t highest = floor;
    for (const CRoom* room : Run_RoomSlots())
        if (room)
            for (const RoomInstanceList* list : {&room->m_active, &room->m_inactive})
                for (const CInstance* i = list->first; i; i = i->m_roomNext) highest = std::max(highest, i->m_id);
    return highest;
}

// Every instance of every run-time room goes; the rooms' slots are then read.
void ApplyRooms(IBuffer* b, int32_t current)
{
    for (List<CInstance*>* pending : {&g_ActivationChangeList, &g_ObjectChangeList, &g_OldObjectChangeList, &g_DepthChangeList})
        pending->Clear();
    CollisionTree_Reset();
    Object_ClearAllInstanceLists();
    std::vector<CRoom*>& rooms = Run_RoomSlots();
    // The running room first: its instances are the ones in the id map.
    if (g_RunRoom) {
        g_RunRoom->ClearActiveInstances();
        g_RunRoom->ClearInactiveInstances();
    }
    for (CRoom* room : rooms) {
        if (room == nullptr) continue;
        room->ClearActiveInstances();
        room->ClearInactiveInstances();
    }

    SaveReader r{b};
    const int32_t slots = r.S32();
    // The rooms' definitions are assets, not saved: ids room_instance_add
    // handed out after the save stay placed, and new instances count on
    // past them.
    const int32_t savedNextId = Room_HighestPlacedId(r.S32());
    Command_SetInstanceIdCounter(savedNextId);
    g_ElementIdCounter = r.S32();
    // Slots past the game's rooms hold nothing (checked): the table keeps
    // none of them.
    const int32_t kept = std::min(slots, Room_Count());
    for (size_t k = static_cast<size_t>(kept); k < rooms.size(); ++k) DeleteRoom(rooms[k]);
    rooms.resize(static_cast<size_t>(kept), nullptr);
    g_RunRoom = nullptr;
    g_RunState.roomIndex = current;
    for (int32_t k = 0; k < slots; ++k) {
        if (r.S32() == 0) {
            if (k < kept) DeleteRoom(rooms[static_cast<size_t>(k)]);
            continue;
        }
        CRoom*& room = rooms[static_cast<size_t>(k)];
        if (room == nullptr) {
            room = new CRoom();
            room->InitFromDefinition(Room_Get(k), false, nullptr);
        } else {
            ResetPhysicsWorld(room, Room_Get(k));
        }
        if (k == current) g_RunRoom = room;
        Room_Deserialise(room, b, k == current, Room_Get(k));
        CountDestroyedInstances(room);
    }
    // Nor are new ids ever those of loaded instances, whatever the saved
    // counter says (a damaged one would hand out an id an instance holds).
    Command_SetInstanceIdCounter(HighestLoadedId(savedNextId));
    AppSurface_UpdateSize();
    CollisionTree_Rebuild(true);
}

// The rooms' definitions are assets, not saved: so are their views' cameras.
// A definition made since the save (room_duplicate, room_assign) has cameras
// the saved set lacks; the load takes every camera away, and the views would
// name ids the next camera made is given. Such cameras are taken out of the
// manager before the saved set is read (at the camera block, from b's
// position) and kept under their ids.
std::vector<CCamera*> DetachUnsavedDefinitionCameras(IBuffer* b)
{
    std::vector<CCamera*> kept;
    if (!Camera_SystemOn()) return kept;
    const int32_t at = b->Position();
    std::vector<int32_t> saved;
    const bool read = CheckCameras(b, &saved);
    b->Seek(0, at);
    if (!read) return kept;
    std::sort(saved.begin(), saved.end());
    CCameraManager& cameras = g_CameraManager;
    for (int32_t k = 0; k < Room_Count(); ++k) {
        const CRoom* definition = Room_Get(k);
        if (definition == nullptr) continue;
        for (const RoomView& v : definition->m_views) {
            const int32_t slot = cameras.FindIndex(v.cameraId);
            if (slot < 0 || std::binary_search(saved.begin(), saved.end(), v.cameraId)) continue;
            kept.push_back(cameras.slots[slot]);
            cameras.slots[slot] = nullptr;
        }
    }
    return kept;
}

void ReattachDefinitionCameras(const std::vector<CCamera*>& kept)
{
    for (CCamera* camera : kept) g_CameraManager.AddCamera(camera, camera->id);
    if (!kept.empty()) g_CameraManager.RebindViewCameras();
}

// checked: the caller has run CheckState over the same unchanged bytes.
// applied: the rooms were read (the state passed its checks).
bool LoadState(IBuffer* b, bool checked, bool& applied)
{
    const int32_t start = b->Position();
    applied = false;
    if (!checked && !CheckState(b)) return false;
    applied = true;
    b->Seek(0, start);
    // The loaded game starts with no key, button or typed text held over
    // from the one it replaces; a refused load leaves them to the game that
    // goes on.
    IO_Clear();
    SavedRows rows;
    ReadRows(b, rows);
    ApplyRows(rows);
    bool ok = Variable_Global_Deserialise(b);
    const std::vector<CCamera*> definitionCameras = DetachUnsavedDefinitionCameras(b);
    ok = g_CameraManager.Deserialise(b) && ok;
    ReattachDefinitionCameras(definitionCameras);
    // A load that brings back another room is a room change for the
    // particles, as room_goto makes it: the systems of the room left go with
    // it and the persistent ones move into the loaded room, and no room
    // inherits the ready-made effects' particles. Their room end must run
    // while the left room's layers stand. A load of the running room keeps
    // every system: its layers come back with their ids and the systems go
    // back onto the ones their elements are on as the load comes.
    const bool otherRoom = rows.room != g_RunState.roomIndex;
    if (otherRoom) Particle_RoomEnd();
    else Particle_NoteLayersBeforeLoad();
    ApplyRooms(b, rows.room);
    if (otherRoom) {
        Effect_ClearAll();
        Particle_RoomStart();
    } else {
        Particle_RestoreAfterLoad();
    }
    // Without a key table (no input devices) the checked block is passed over.
    const int32_t keys = b->Position();
    if (!IO_LoadVirtualKeys(b)) b->Seek(0, keys);
    return ok;
}

// Rooms with a physics world are saved without it: said once for the whole
// save, for a room whose data turns physics on. A world the game made itself
// (physics_world_create) does not refuse the save.
void ReportPhysicsRooms()
{
    for (CRoom* room : Run_RoomSlots())
        if (room && room->m_physicsOn) {
            Error_Report("ERROR: game_save unavailable for rooms using physics");
            return;
        }
}

// A save names the running room, which its slot must hold. While a room
// goes that is not the running one (the rooms of a game that ends, after the
// running room went), no room is running: the save could never be loaded.
// The persistent instances carried from the room being left to the next (a
// save from an event of the room change) are in no room's lists: they are
// written with the running room's active instances, where a save just
// before or after the change holds them; without a running room they would
// be lost. Either save is refused. So is one made before the first room
// starts (from the global initialisation code): it names no room, and writing
// it would put a save that never loads in place of the file's earlier one.
bool RunningRoomSaveable(const char* builtin)
{
    const CRoom* slot = Run_GetRoom(g_RunState.roomIndex);
    if (g_RunRoom == nullptr && slot == nullptr) {
        ErrorConsole_Output("%s: the game cannot be saved while no room is running\n", builtin);
        return false;
    }
    // A game that has no run-time room table (made by hand, not run) is left alone.
    const int32_t index = g_RunState.roomIndex;
    const bool inTable = index >= 0 && index < static_cast<int32_t>(Run_RoomSlots().size());
    if (g_RunRoom != nullptr && inTable && slot != g_RunRoom) {
        ErrorConsole_Output("%s: the game cannot be saved while a room that is not the running one is freed\n", builtin);
        return false;
    }
    if (!Run_CarriedInstances().empty() && (slot == nullptr || slot != g_RunRoom)) {
        ErrorConsole_Output("%s: the game cannot be saved while its persistent instances are between rooms\n",
                            builtin);
        return false;
    }
    return true;
}

// The running room with the carried instances, each on the room's layer of
// the name it carries while it is written.
void WriteRunningRoomWithCarried(CRoom* room, IBuffer* b, std::vector<CarriedInstance> carried)
{
    std::vector<CInstance*> instances;
    for (CarriedInstance& c : carried) {
        instances.push_back(c.instance);
        std::swap(c.instance->m_layerId, c.layerId);
    }
    Room_Serialise(room, b, instances);
    for (CarriedInstance& c : carried) std::swap(c.instance->m_layerId, c.layerId);
}

void WriteState(IBuffer* b)
{
    Game_SerialiseState(b);
    Variable_Global_Serialise(b);
    g_CameraManager.Serialise(b);
    const std::vector<CRoom*>& rooms = Run_RoomSlots();
    SaveI32(b, static_cast<int32_t>(rooms.size()));
    SaveI32(b, g_InstanceIdCounter);
    SaveI32(b, g_ElementIdCounter);
    const std::vector<CarriedInstance> carried = Run_CarriedInstances();
    for (CRoom* room : rooms) {
        SaveI32(b, room ? 1 : 0);
        if (room && room == g_RunRoom && !carried.empty()) WriteRunningRoomWithCarried(room, b, carried);
        else if (room) Room_Serialise(room, b);
    }
    IO_SaveVirtualKeys(b);
}

void SetPending(int32_t index, bool owned)
{
    s_pendingIndex = index;
    s_pendingSerial = index >= 0 ? Buffer_SlotSerial(index) : 0;
    s_pendingOwned = owned;
    s_pendingHooks = g_Rollback.hooksInstalled;
}

// The queued buffer while its slot still holds it, else null.
IBuffer* PendingBuffer()
{
    return Buffer_SlotSerial(s_pendingIndex) == s_pendingSerial ? Buffer_Get(s_pendingIndex) : nullptr;
}

// The alignment a saved game is laid out at in the buffer: a fast buffer
// aligns nothing (its saved game is the bytes a file save holds).
int32_t SaveAlignment(const IBuffer* buffer)
{
    if (buffer->m_type == buffer_fast) return 1;
    return buffer->m_alignment > 0 ? buffer->m_alignment : 1;
}

// The buffer the saved game is read from: a fast buffer reads bytes only, so
// the save game_save_buffer wrote into it (as bytes) is read through a view
// of its bytes. So is a wrapping buffer: its reads go on from its start past
// its end, and a cut save would be read on into its own first bytes (and a
// damaged count or nesting never run out of bytes); no save that loads runs
// past its end (game_save_buffer refuses one that would). Any other buffer
// is read as it is.
IBuffer* SaveReadable(IBuffer* buffer, std::unique_ptr<IBuffer>& view)
{
    view.reset();
    if (buffer == nullptr || (buffer->m_type != buffer_fast && buffer->m_type != buffer_wrap)) return buffer;
    view = std::make_unique<IBuffer>(buffer->Data(), buffer->Size(), buffer_fixed, SaveAlignment(buffer), false);
    view->m_usedSize = view->Size();
    view->m_position = buffer->Position();
    return view.get();
}

}  // namespace

void Game_SerialiseState(IBuffer* b)
{
    const GlobalGameState& g = g_GlobalGame;
    SaveI32(b, GAME_SAVE_MARKER);
    SaveI32(b, static_cast<int32_t>(g_GameHeader.gameId));
    SaveI32(b, g_RunState.roomIndex);
    // The change under way, also while a room's end or start holds it back.
    SaveI32(b, Run_PendingRoomSwitch());
    SaveI32(b, g.transitionKind);
    SaveI32(b, g.score);
    SaveI32(b, g.showScore ? 1 : 0);
    SaveI32(b, g.showScoreSet ? 1 : 0);
    WriteCaption(b, g.captionScore);
    SaveI32(b, g.lives);
    SaveI32(b, g.showLives ? 1 : 0);
    WriteCaption(b, g.captionLives);
    WriteF64(b, g.health);
    SaveI32(b, g.showHealth ? 1 : 0);
    WriteCaption(b, g.captionHealth);
    SaveI32(b, g.cursorSprite);
    SaveI32(b, g_DrawStepCounter);
    SaveI32(b, g_RunState.frame.drawEnabled ? 1 : 0);
}

bool Game_Save(const char* name)
{
    if (g_GameHeader.debuggerMessages) Debug_QueueMessage(2, "Save game");
    if (!RunningRoomSaveable("game_save")) return false;
    // Before the buffer exists: a report that unwinds leaves nothing behind.
    ReportPhysicsRooms();
    auto buffer = std::make_unique<IBuffer>(GAME_SAVE_INITIAL_SIZE, buffer_grow, 1);
    if (buffer->Data() == nullptr) {
        ErrorConsole_Output("game_save: the game could not be saved to %s\n", name ? name : "");
        return false;
    }
    // A state with a value that cannot be written whole (an array that holds
    // itself) would not load as saved: nothing is written.
    const uint64_t refused = RValue_WriteRefusals();
    WriteState(buffer.get());
    if (RValue_WriteRefusals() != refused) return false;
    return LoadSave_WriteFileAtomic(name, buffer->Data(), buffer->Position());
}

bool Game_SaveBuffer(int32_t index)
{
    if (g_GameHeader.debuggerMessages) Debug_QueueMessage(2, "Save game");
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) {
        ErrorConsole_Output("game_save_buffer: no buffer has the index %d\n", index);
        return false;
    }
    if (!RunningRoomSaveable("game_save_buffer")) return false;
    ReportPhysicsRooms();
    // The state is written first apart, laid out at the buffer's alignment
    // phase, and the buffer is left untouched when the state holds a value
    // that cannot be written whole (an array that holds itself: the save
    // would not load) or, in a fixed or wrapping buffer, does not fit (a
    // fixed buffer drops the writes that do not fit and a wrapping one writes
    // over the save's own start: either would leave a cut save reported as made).
    const int32_t align = SaveAlignment(buffer);
    const int32_t phase =
        static_cast<int32_t>((static_cast<int64_t>(buffer->Position()) + buffer->m_wrapPhase) % align);
    // As large as the buffer at first: a save made again over an earlier one
    // (the usual case) then grows it never.
    IBuffer apart(std::max(GAME_SAVE_INITIAL_SIZE, buffer->Size()), buffer_grow, align);
    if (apart.Data() == nullptr) {
        ErrorConsole_Output("game_save_buffer: the game could not be saved to buffer %d\n", index);
        return false;
    }
    apart.m_position = phase;
    const uint64_t refused = RValue_WriteRefusals();
    WriteState(&apart);
    if (RValue_WriteRefusals() != refused) {
        ErrorConsole_Output("game_save_buffer: the game could not be saved to buffer %d\n", index);
        return false;
    }
    const int64_t needed = static_cast<int64_t>(apart.Position()) - phase;
    if (buffer->m_type != buffer_grow && static_cast<int64_t>(buffer->Position()) + needed > buffer->Size()) {
        ErrorConsole_Output(
            "game_save_buffer: buffer %d is too short for the saved game (%lld bytes needed from byte %d)\n", index,
            static_cast<long long>(needed), buffer->Position());
        return false;
    }
    // A grow buffer that a sound or a zip worker reads in place keeps its
    // block: growing it would free the block under them.
    if (buffer->m_type == buffer_grow && static_cast<int64_t>(buffer->Position()) + needed > buffer->Size()) {
        if (const int32_t holders = Buffer_HoldersInPlace(buffer); holders > 0) {
            ErrorConsole_Output("game_save_buffer: buffer %d cannot grow to hold the saved game, it's in use by %d "
                                "others\n",
                                index, holders);
            return false;
        }
    }
    // The bytes as laid out apart (the same padding at the same phase).
    if (needed > 0 && buffer->WriteArray(buffer_u8, apart.Data() + phase, static_cast<int32_t>(needed)) != 0) {
        ErrorConsole_Output("game_save_buffer: buffer %d could not grow to hold the saved game\n", index);
        return false;
    }
    return true;
}

// While a rollback session runs its frame hook takes the place of the game
// step, which applies a queued load: the load would wait for the session's
// end and then replace the game then. It is refused at once instead.
static bool RefusedInRollback()
{
    if (!g_Rollback.hookInstalled) return false;
    ErrorConsole_Output("WARNING: Game load is not available while a rollback session runs\n");
    return true;
}

// A load queued before a rollback session started waited the session out
// (its frames take the game step's place): it is not applied after the
// session, which the refusal of a load during one is there to prevent.
static void SaveGame_DropLoadBeforeSession()
{
    if (s_pendingIndex < 0 || s_pendingHooks == g_Rollback.hooksInstalled) return;
    ErrorConsole_Output("WARNING: Load game being ignored as a rollback session started after it was queued\n");
    Game_DropPendingLoad();
}

void Game_QueueLoad(const char* name)
{
    if (g_GameHeader.debuggerMessages) Debug_QueueMessage(2, "Load game");
    if (RefusedInRollback()) return;
    SaveGame_DropLoadBeforeSession();
    if (name == nullptr) {
        ErrorConsole_Output("WARNING: Game load failed, null filename passed\n");
        return;
    }
    char path[LOADSAVE_PATH_MAX];
    const bool inSaveArea = LoadSave_SaveFileExists(name);
    const bool found = inSaveArea ? LoadSave_SavePath(path, sizeof path, name) == 0
                                  : LoadSave_BundleFileExists(name) && LoadSave_BundlePath(path, sizeof path, name) == 0;
    int32_t size = 0;
    uint8_t* bytes = found ? LoadSave_ReadFile(path, &size) : nullptr;
    if (bytes == nullptr) {
        ErrorConsole_Output("WARNING: Game load failed, %s not found\n", name);
        return;
    }
    if (s_pendingIndex >= 0) {
        MEM_FREE(bytes);
        ErrorConsole_Output("WARNING: Load game being ignored due to load game already queued\n");
        return;
    }
    const int32_t index = Buffer_CreateFromMemory(bytes, size, true, buffer_grow, 1);
    if (Buffer_Get(index) == nullptr) {
        ErrorConsole_Output("WARNING: No buffer available for %d\n", index);
        return;
    }
    SetPending(index, true);
}

bool Game_QueueLoadBuffer(int32_t index)
{
    if (g_GameHeader.debuggerMessages) Debug_QueueMessage(2, "Load game");
    if (RefusedInRollback()) return false;
    SaveGame_DropLoadBeforeSession();
    if (s_pendingIndex >= 0) {
        ErrorConsole_Output("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    if (Buffer_Get(index) == nullptr) {
        ErrorConsole_Output("WARNING: No buffer available for %d\n", index);
        return false;
    }
    SetPending(index, false);
    return true;
}

bool Game_ApplyPendingLoad()
{
    SaveGame_DropLoadBeforeSession();
    if (s_pendingIndex < 0) return false;
    const int32_t index = s_pendingIndex;
    const uint32_t serial = s_pendingSerial;
    const bool owned = s_pendingOwned;
    IBuffer* buffer = PendingBuffer();
    SetPending(-1, false);
    // The game ends or restarts already: a game end (or abort) or a restart
    // asked for after the last frame's check, by a room change's events, is
    // pending. The loaded state would put the saved room change in its place
    // and the game would go on (after a game end had run its game-end code
    // and said so). Asked for in the step, the frame's end carries it out and
    // the load goes with the ended game: so it does here.
    if (RoomSwitch_EndsGame(g_RoomSwitchCode) || g_RoomSwitchCode == ROOM_SWITCH_RESTART) {
        ErrorConsole_Output("WARNING: Load game being ignored as the game is ending or restarting\n");
        if (owned) Buffer_FreeIfSerial(index, serial);
        return false;
    }
    if (buffer == nullptr) {
        ErrorConsole_Output("WARNING: No buffer available for %d\n", index);
        return false;
    }
    std::unique_ptr<IBuffer> view;
    IBuffer* source = SaveReadable(buffer, view);
    if (source->Position() != 0) source->Seek(0, 0);
    // The running room's sequence instances end with the game the load
    // replaces: their clean-up code runs before any saved state is put in
    // place (run while the rooms were read, what it set or made came along
    // into the loaded game). Only for a save that passes its checks, as a
    // refused one leaves the game as it is; the code may change or free the
    // buffer, which is found and checked again.
    if (!CheckState(source)) {
        if (owned) Buffer_FreeIfSerial(index, serial);
        return false;
    }
    const bool codeRan = SequenceRoom_ReleaseInstances(g_RunRoom);
    if (codeRan) {
        buffer = Buffer_SlotSerial(index) == serial ? Buffer_Get(index) : nullptr;
        if (buffer == nullptr) {
            ErrorConsole_Output("WARNING: No buffer available for %d\n", index);
            return false;
        }
        source = SaveReadable(buffer, view);
    }
    source->Seek(0, 0);
    // Checked again only when game code ran since: it may have changed the bytes.
    bool applied = false;
    const bool ok = LoadState(source, !codeRan, applied);
    // A buffer read through a view is left where the read ended, as any other is.
    if (view && Buffer_SlotSerial(index) == serial && Buffer_Get(index) == buffer) buffer->Seek(0, view->Position());
    if (owned) Buffer_FreeIfSerial(index, serial);
    // The sequences the running room's data places came back with its
    // layers; their instances are made only now that the load is whole, as
    // making them runs their event_create.
    if (applied) SequenceRoom_InstantiateElements(g_RunRoom);
    return ok;
}

void Game_DropPendingLoad()
{
    if (s_pendingIndex >= 0 && s_pendingOwned) Buffer_FreeIfSerial(s_pendingIndex, s_pendingSerial);
    SetPending(-1, false);
}
