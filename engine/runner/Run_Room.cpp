#include "runner/Run_Room.h"

#include <algorithm>
#include <string>
#include <vector>

#include "audio/Audio_Interface.h"
#include "core/Code_Call.h"
#include "core/Code_Link.h"
#include "core/Code_Variable.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "core/VM_Trunc.h"
#include "core/Variable_GlobalBuiltIn.h"
#include "data/Code_Chunks.h"
#include "data/Game_Lists.h"
#include "data/Header.h"
#include "debug/Debug_Link.h"
#include "debug/Debug_LinkState.h"
#include "input/IO_Gamepad.h"
#include "input/IO_State.h"
#include "input/IO_VirtualKeys.h"
#include "objects/CollisionTree.h"
#include "objects/Command_Instance.h"
#include "objects/Event_Dispatch.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Object_Lists.h"
#include "objects/Room.h"
#include "particles/Particle_Effects.h"
#include "particles/Particle_Layer.h"
#include "physics/Physics_Object.h"
#include "platform/Console.h"
#include "render/Graphics_RenderState.h"
#include "rooms/Layer.h"
#include "runner/Run_Extensions.h"
#include "runner/Run_FrameClock.h"
#include "runner/Run_GameChange.h"
#include "runner/Run_RoomTable.h"
#include "runner/Run_State.h"
#include "runner/Run_Video.h"
#include "scene/Graphics_Camera.h"
#include "scene/Graphics_Effects.h"
#include "scene/Graphics_RoomDraw.h"
#include "text/Graphics_Text.h"
#include "window/Graphics_Window.h"

namespace {

std::vector<CRoom*> s_runRooms;
// The persistent instances carried into the next room.
struct CarriedInstances {
    std::vector<CInstance*> instances;
    // The name of each carried instance's layer (empty: none, or a dynamic layer).
    std::vector<std::string> layers;
    std::vector<int32_t> over;  // ids that entered this room start through the carry list
};
CarriedInstances s_carried;
// Set while a room starts after its creation code or the Room End of the
// room before ended the game: a room change asked for then is refused.
bool s_gameEndPending = false;
// Set while a restart the debugger link asked for is pending or under way
// (until the ended game's last events have run): game_end does nothing then.
bool s_debuggerRestart = false;
// Whether a start of this pass found the bottom set of the GPU state stack.
bool s_gpuStackHasBottom = false;

// A room change held back while the event batches of a room's end or start
// run with the code cleared (innermost first, through outer). The batch's own
// request replaces it when it is none or a game end (replacedByBatch false:
// a room end's), or unless it ends the game (true: a room start's).
struct HeldRoomSwitch {
    int32_t code;
    bool replacedByBatch;
    const HeldRoomSwitch* outer;
};
const HeldRoomSwitch* s_heldSwitch = nullptr;

// Holds a room change for the life of the object.
class RoomSwitchHold {
public:
    RoomSwitchHold(int32_t code, bool replacedByBatch) : m_held{code, replacedByBatch, s_heldSwitch}
    {
        s_heldSwitch = &m_held;
    }
    ~RoomSwitchHold() { s_heldSwitch = m_held.outer; }
    RoomSwitchHold(const RoomSwitchHold&) = delete;
    RoomSwitchHold& operator=(const RoomSwitchHold&) = delete;

private:
    HeldRoomSwitch m_held;
};

// event_type, and the error report's event kind, while a room's creation code runs.
constexpr int32_t kRoomCreationEventType = -2;

bool IsCarried(int32_t id)
{
    for (CInstance* i : s_carried.instances)
        if (i && i->m_id == id) return true;
    return false;
}

// Runs a code entry for its side effects; the result is released at once.
void RunCode(CInstance* self, CCode* code)
{
    RValue result;
    RValue_InitUndefined(&result);
    Code_ExecuteOrReport(self, self, code, &result, false);
    RValue_Release(&result);
}

void Sweep(bool ending)
{
    UpdateActiveLists();
    if (g_RunRoom) g_RunRoom->RemoveDestroyedInstances(ending);
}

// One event batch of a room start (Game Start, Room Start), run with no
// change pending so that it reaches every instance. A change asked for
// earlier in the room start waits for the frame's end and gives way to one
// the batch asks for, unless it ends the game: then it stands, and a room
// change from the batch is refused.
void RunStartBatch(int32_t otherEvent)
{
    const int32_t asked = g_RoomSwitchCode;
    g_RoomSwitchCode = ROOM_SWITCH_NONE;
    const bool endPendingWas = s_gameEndPending;
    s_gameEndPending = s_gameEndPending || RoomSwitch_EndsGame(asked);
    {
        const RoomSwitchHold hold(asked, true);
        Perform_EventAll(EVENT_OTHER, otherEvent);
        if (otherEvent == OTHER_ROOM_START) Effects_CallLayerMethod("room_start", nullptr, false);
        Sweep(false);
    }
    s_gameEndPending = endPendingWas;
    if (g_RoomSwitchCode == ROOM_SWITCH_NONE || RoomSwitch_EndsGame(asked)) g_RoomSwitchCode = asked;
}

// Event code runs through the link record's rows unless a runner is installed.
bool RunLinkedEvent(int32_t codeIndex, CInstance* self, CInstance* other)
{
    const CompiledFunctionEntry* row = Code_LinkRow(codeIndex, "event");
    if (row == nullptr || row->fn == nullptr) return false;
    if (Code_IsScriptName(row->name)) {
        RValue result;
        RValue_InitUndefined(&result);
        reinterpret_cast<TCompiledScript>(row->fn)(self, other, &result, 0, nullptr);
        RValue_Release(&result);
    } else {
        reinterpret_cast<TCompiledEvent>(row->fn)(self, other);
    }
    return true;
}

// The room layer built-ins address by index: a persistent run-time room,
// else the room's definition.
CRoom* LayerRoomByIndex(int32_t index)
{
    CRoom* room = Run_GetRoom(index);
    return (room && room->m_persistent) ? room : Room_Get(index);
}

// The layer a carried instance joins: the new room's layer of the carried
// name, else a new layer of that name at the instance's depth.
int32_t CarriedLayerId(CRoom* room, const std::string& name, const CInstance* instance)
{
    if (name.empty()) return -1;
    CLayer* layer = Room_FindLayerByName(room, name.c_str());
    // Held as an instance's layer by depth is: a depth at the far end of the
    // range stays there, not at the front.
    if (layer == nullptr) layer = Layer_CreateInRoom(room, VM_TruncHeld32(instance->m_depth), name.c_str());
    return layer ? layer->m_id : -1;
}

// The instance's body made anew in the room's world from its object type's
// physics settings, at the instance's place: a body it holds belongs to the
// room it came from or predates a copy onto it. Without a world or physics
// for the type it has none.
void RecreateRoomBody(CInstance* instance, CRoom* room)
{
    if (instance->m_physicsBody) PhysicsObject_Destroy(instance);
    Physics_SetupBody(instance, room);
}

}  // namespace

CRoom* Run_GetRoom(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(s_runRooms.size())) return nullptr;
    return s_runRooms[index];
}

std::vector<CRoom*>& Run_RoomSlots() { return s_runRooms; }

void (*g_pRunGameEndHook)() = nullptr;

void Run_Start()
{
    if (g_pEventCodeRunner == nullptr && g_pCompiledLink != nullptr) g_pEventCodeRunner = RunLinkedEvent;
    g_RunState.running = 1;
    Run_ResetFrameState();
    s_gpuStackHasBottom = false;  // a new pass: its first start finds out
    s_debuggerRestart = false;
    Run_StartGame();
    ReleaseConsole_Output("**********************************.\n");
    ReleaseConsole_Output("Entering main loop.\n");
    ReleaseConsole_Output("**********************************.\n");
    // The first frame's wait, the first second's frame count and the first
    // step's delta_time start here, not before the first room was built.
    const int64_t now = Run_GetFrameClock()->Now();
    g_RunState.frame.frameStart = now;
    g_RunState.frame.secondStart = now;
    g_RunState.frame.lastStepTime = now;
}

void Run_StartGame()
{
    EffectsManager_Init();
    ReleaseConsole_Output("Done g_EffectsManager.Init()\n");
    // Back to the render states the game was prepared with (a restart keeps
    // nothing of what the ended game set); the preparation left them at the
    // bottom of the stack. States the ended game pushed and never popped go
    // first: the bottom is under them.
    while (g_RenderStateManager.stackDepth > 1) g_RenderStateManager.PopState(false);
    // A game that popped more sets than it pushed left the stack empty; the
    // bottom set is still in its frame, and is taken back all the same.
    if (g_RenderStateManager.stackDepth == 0 && s_gpuStackHasBottom) g_RenderStateManager.stackDepth = 1;
    if (g_RenderStateManager.stackDepth > 0) {
        g_RenderStateManager.PopState(false);
        g_RenderStateManager.PushState();
        s_gpuStackHasBottom = true;
    }
    // A run counts its steps from 0 (the cursor's frame is the count).
    g_DrawStepCounter = 0;
    ReleaseConsole_Output("Done RenderStateManager\n");
    Object_RebuildEventLists();
    ReleaseConsole_Output("Done ObjectLists\n");
    if (!Run_ExtensionsInitialise()) {
        // Without its extensions the game has no room to run in: it ends.
        ErrorConsole_Output("The extensions could not be initialised; the game ends\n");
        g_RunState.running = 0;
        if (g_ExitCode == 0) g_ExitCode = 1;
        return;
    }
    ReleaseConsole_Output("Done Extension_Initialize\n");
    if (static_cast<int32_t>(s_runRooms.size()) < Room_Count()) s_runRooms.resize(Room_Count(), nullptr);
    if (!s_carried.instances.empty()) {
        // Left over from a game that ended: they are not carried into the new run.
        ReleaseConsole_Output("Doing Persistent Instances\n");
        s_carried.instances.clear();
        ReleaseConsole_Output("Done Persistent Instances\n");
    }
    int32_t code = g_RoomSwitchCode;
    if (RoomSwitch_EndsGame(code)) {
        ErrorConsole_Output("Game ended before loading first room\n");
        g_RunState.running = 0;
        return;
    }
    if (code == ROOM_SWITCH_NONE || code == ROOM_SWITCH_RESTART) code = Room_First();
    if (!Room_Exists(code)) {
        // No room to run in: the game ends, and the run is a failure, not a
        // clean exit.
        ErrorConsole_Output("Unexisting room number: %d\n", code);
        g_RunState.running = 0;
        g_RoomSwitchCode = ROOM_SWITCH_ABORT;
        if (g_ExitCode == 0) g_ExitCode = 1;
        return;
    }
    ReleaseConsole_Output("About to startroom\n");
    Run_StartRoom(code, true);
    if (RoomSwitch_IsRoom(g_RoomSwitchCode)) SwitchRoom(g_RoomSwitchCode);
}

void Run_StartRoom(int32_t index, bool first)
{
    g_RoomSwitchCode = ROOM_SWITCH_NONE;
    // Between frames' events: nothing holds a replaced room any more.
    Room_FreeRetired();
    // A run starts with no key or button held; no room inherits the
    // particles of the ready-made effects.
    if (first) IO_Clear();
    Effect_ClearAll();
    if (index >= static_cast<int32_t>(s_runRooms.size())) s_runRooms.resize(index + 1, nullptr);
    g_RunState.roomIndex = index;
    bool fresh = s_runRooms[index] == nullptr;
    if (fresh) {
        auto* room = new CRoom();
        s_runRooms[index] = room;
        g_RunRoom = room;
        room->InitFromDefinition(Room_Get(index), true, IsCarried);
    } else {
        g_RunRoom = s_runRooms[index];
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext) {
            if (i->m_pObject) i->m_pObject->AddInstance(i);
            RecreateRoomBody(i, g_RunRoom);
            Instance_AddToIdMap(i);
        }
        for (CInstance* i = g_RunRoom->m_inactive.first; i; i = i->m_roomNext) {
            RecreateRoomBody(i, g_RunRoom);
            Instance_AddToIdMap(i);
        }
    }
    CRoom* room = g_RunRoom;
    g_pLayerRoomByIndex = LayerRoomByIndex;
    Camera_RoomStart(room, fresh ? Room_Get(index) : nullptr);
    AppSurface_UpdateSize();
    Room_StartLayers(room);
    Particle_RoomStart();

    // Carried persistent instances, in carry order. One that joined the room
    // in this loop is not taken over by a later one of its id (a room's data
    // placed the id twice): each of them goes on.
    std::vector<const CInstance*> joined;
    const auto mayTakeOver = [&](const CInstance* i, const CInstance* carried) {
        return i != carried && i->m_id == carried->m_id && std::find(joined.begin(), joined.end(), i) == joined.end();
    };
    for (size_t c = 0; c < s_carried.instances.size(); ++c) {
        CInstance* carried = s_carried.instances[c];
        const int32_t layerId = CarriedLayerId(room, c < s_carried.layers.size() ? s_carried.layers[c] : "", carried);
        CInstance* found = nullptr;
        for (CInstance* i = room->m_active.first; i; i = i->m_roomNext)
            if (mayTakeOver(i, carried)) found = i;
        // A deactivated one of that id (a duplicate of a room placed the id
        // again) is taken over too, back on the active list: left there, the
        // room would hold the id twice.
        for (CInstance* i = room->m_inactive.first; i && found == nullptr; i = i->m_roomNext)
            if (mayTakeOver(i, carried)) found = i;
        if (found && (found->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST)) {
            room->m_inactive.Remove(found);
            room->m_active.Prepend(found);
        }
        if (found) {
            if (Layer_InUse()) found->m_depth = carried->m_depth;
            Room_RemoveInstanceFromLayer(room, found);
            found->CopyFrom(carried, false);
            // The copy left the type lists; it is an active instance of its
            // type again.
            if (found->m_pObject) found->m_pObject->AddInstance(found);
            RecreateRoomBody(found, room);
            s_carried.over.push_back(found->m_id);
            // A method bound to the carried instance may have been copied over
            // with its members.
            Instance_Release(carried);
        } else {
            if (CLayerElementBase* const* e = room->m_layers.instanceMap.FindValue(carried->m_id))
                Room_DestroyElement(room, (*e)->m_id, false, false);
            if (carried->m_pObject) carried->m_pObject->AddInstance(carried);
            RecreateRoomBody(carried, room);
            room->m_active.Prepend(carried);
            Instance_AddToIdMap(carried);
            s_carried.over.push_back(carried->m_id);
            found = carried;
        }
        found->m_instanceFlags &= ~INSTANCE_ON_LAYER;
        found->m_layerId = layerId;
        Room_AddInstanceToLayer(room, found);
        joined.push_back(found);
    }
    s_carried.instances.clear();
    s_carried.layers.clear();
    CollisionTree_Rebuild(true);

    if (fresh) {
        // Nothing frees a room's instances before the sweep below.
        std::vector<CInstance*> created;
        created.swap(room->m_createdInstances);
        for (CInstance* i : created) {
            if (i->m_instanceFlags & INSTANCE_UNMAPPED) continue;
            bool carriedOver = false;
            for (int32_t c : s_carried.over) carriedOver = carriedOver || c == i->m_id;
            if (carriedOver) continue;
            if (i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING)) continue;
            PerformEvent(i, i, i->m_objectIndex, EVENT_PRECREATE, 0);
            if (i->m_preCreateCode) RunCode(i, i->m_preCreateCode);
            PerformEvent(i, i, i->m_objectIndex, EVENT_CREATE, 0);
            if (i->m_creationCode) RunCode(i, i->m_creationCode);
            i->m_instanceFlags |= INSTANCE_CREATED;
        }
    }
    s_carried.over.clear();
    Sweep(false);

    // A change a Create event asked for waits for the room start's end: Game
    // Start reaches every instance all the same.
    if (first) RunStartBatch(OTHER_GAME_START);
    if (fresh && room->m_creationCode) {
        const int32_t savedObject = g_CurrentObject, savedType = g_CurrentEventType, savedNumber = g_CurrentEventNumber;
        const ErrorContext savedContext = g_ErrorContext;
        g_CurrentObject = -1;
        g_CurrentEventType = kRoomCreationEventType;
        g_CurrentEventNumber = -1;
        // An error the code raises is reported as the room's creation code's.
        g_ErrorContext.eventType = kRoomCreationEventType;
        g_ErrorContext.roomName = Room_GetName(index);
        RValue holder;
        JS_NewObject(&holder);
        RunCode(reinterpret_cast<CInstance*>(holder.pObj), room->m_creationCode);
        RValue_Release(&holder);
        g_ErrorContext = savedContext;
        g_CurrentObject = savedObject;
        g_CurrentEventType = savedType;
        g_CurrentEventNumber = savedNumber;
    }
    // A change requested by the creation code waits for the frame's end;
    // Room Start runs meanwhile.
    RunStartBatch(OTHER_ROOM_START);
    s_gameEndPending = false;
}

void Run_EndRoom(bool gameEnding)
{
    CRoom* room = g_RunRoom;
    if (room == nullptr) return;
    Sweep(true);
    const int32_t saved = g_RoomSwitchCode;
    g_RoomSwitchCode = ROOM_SWITCH_NONE;
    // While the game ends a room change asked for by these events is refused:
    // pending, it would hold back the events still to come.
    const bool endPendingWas = s_gameEndPending;
    s_gameEndPending = s_gameEndPending || gameEnding;
    const RoomSwitchHold hold(saved, false);
    // The effects first: a layer a Room End event destroys has had its effect's room end.
    Effects_CallLayerMethod("room_end", nullptr, false);
    Perform_EventAll(EVENT_OTHER, OTHER_ROOM_END);
    Sweep(true);
    if (gameEnding) {
        // A restart or game end asked for by Room End waits until the Game
        // End events have run: they run only while no change is pending.
        const int32_t asked = g_RoomSwitchCode;
        g_RoomSwitchCode = ROOM_SWITCH_NONE;
        const RoomSwitchHold gameEndHold(asked, true);
        Perform_EventAll(EVENT_OTHER, OTHER_GAME_END);
        // The instances the room holds now: one a CleanUp event creates
        // joins the end of the list and goes with the room, else a CleanUp
        // that makes a persistent instance would never let the game end.
        CInstance* const last = room->m_active.last;
        for (CInstance* i = room->m_active.first; i;) {
            const bool end = i == last;
            // One whose Destroy and CleanUp ran (destroyed by its Game End)
            // is not cleaned up again; marked first, one destroyed from this
            // CleanUp has no second either.
            if ((i->m_instanceFlags & INSTANCE_PERSISTENT) && !(i->m_instanceFlags & INSTANCE_DESTROY_STARTED)) {
                i->m_instanceFlags |= INSTANCE_DESTROY_STARTED;
                PerformEvent(i, i, i->m_objectIndex, EVENT_CLEANUP, 0);
            }
            i = end ? nullptr : i->m_roomNext;
        }
        Sweep(true);
        if (g_RoomSwitchCode == ROOM_SWITCH_NONE || RoomSwitch_EndsGame(asked)) g_RoomSwitchCode = asked;
    }
    s_gameEndPending = endPendingWas;
    // A game end asked for by these events stands; any other request made
    // here gives way to the change that is under way.
    if (!RoomSwitch_EndsGame(g_RoomSwitchCode)) g_RoomSwitchCode = saved;
    Particle_RoomEnd();
    Camera_RoomEnd(room);
    room->ApplyActivation();
    g_ActivationChangeList.Clear();
    IO_ResetVirtualKeys();  // virtual keys never outlive their room

    s_carried.instances.clear();
    s_carried.layers.clear();
    if (!gameEnding) {
        for (CInstance* i = room->m_active.first; i;) {
            CInstance* next = i->m_roomNext;
            if ((i->m_instanceFlags & INSTANCE_PERSISTENT) && !i->IsSkipped()) {
                // The carried instance leaves this room's list and layer; it
                // joins the next room on the layer of the same name.
                CLayer* layer = (i->m_instanceFlags & INSTANCE_ON_LAYER) ? Room_FindLayer(room, i->m_layerId) : nullptr;
                s_carried.layers.emplace_back((layer && !layer->m_dynamic && layer->m_name) ? layer->m_name : "");
                Room_RemoveInstanceFromLayer(room, i);
                room->m_active.Remove(i);
                Instance_RemoveFromIdMap(i);
                i->TakeOffTypeLists();
                // The room's sequences end with it and their release no
                // longer finds a carried instance: it is let go here, so the
                // next room's layer draws it.
                i->m_instanceFlags &= ~uint32_t(INSTANCE_SEQUENCE_B | INSTANCE_IN_SEQUENCE);
                i->m_sequenceInstance = nullptr;
                s_carried.instances.push_back(i);
            }
            i = next;
        }
    }
    Sweep(true);

    if (!room->m_persistent || gameEnding) {
        Room_ReleaseLayerElements(room);
        Camera_RoomRelease(room);
        delete room;  // frees its remaining instances
        s_runRooms[g_RunState.roomIndex] = nullptr;
    } else {
        // The instances stay on their layers: releasing the elements below
        // lets go of them keeping their layer ids, and the next visit's start
        // finds them again in the elements' order. Taken off and put back one
        // by one at the head of their lists, they would be drawn in reverse.
        for (CInstance* i = room->m_active.first; i; i = i->m_roomNext) {
            i->TakeOffTypeLists();
            Instance_RemoveFromIdMap(i);
        }
        // Deactivated ones too: found by id from another room, one could be
        // activated into that room's lists while it stays on this room's.
        for (CInstance* i = room->m_inactive.first; i; i = i->m_roomNext) Instance_RemoveFromIdMap(i);
        Room_ReleaseLayerElements(room);
    }
    g_RunRoom = nullptr;
    g_ActivationChangeList.Clear();
    CollisionTree_Reset();
}

void SwitchRoom(int32_t index)
{
    if (g_GameHeader.debuggerMessages) {
        const char* from = g_RunState.roomIndex >= 0 ? Room_GetName(g_RunState.roomIndex) : nullptr;
        const char* to = Room_GetName(index);
        Debug_QueueMessage(2, "Room switch from %s to %s", from ? from : "<null>", to ? to : "<null>");
    }
    Run_EndRoom(false);
    // A game end asked for by a Room End event stands: the room still starts
    // (its instances end with the game) and the loop stops at a frame's end.
    const int32_t ending = g_RoomSwitchCode;
    s_gameEndPending = RoomSwitch_EndsGame(ending);
    Run_StartRoom(index, false);
    if (RoomSwitch_EndsGame(ending)) g_RoomSwitchCode = ending;
    Debug_RearmAfterRestart();
}

bool Run_ProcessRoomSwitch()
{
    const int32_t code = g_RoomSwitchCode;
    // A restart the debugger asked for that a later change replaced is over.
    if (code != ROOM_SWITCH_RESTART) s_debuggerRestart = false;
    if (RoomSwitch_EndsGame(code)) {
        g_RunState.running = 0;
        return true;
    }
    if (code == ROOM_SWITCH_RESTART) {
        Run_EndGame();
        s_debuggerRestart = false;  // the restarted run can end itself
        // The restarted game learns of the pads that are already connected.
        Gamepad_RepostDiscovered();
        // The restart code starts the first room; a game end asked for by the
        // ended game's last events stops the game before it.
        Run_StartGame();
        // A restart the debugger asked for held the breakpoints disarmed
        // while the ended game's and the new run's first events ran; the
        // new run stops at them again.
        Debug_RearmAfterRestart();
        return g_RunState.running != 1;
    }
    if (RoomSwitch_IsRoom(code)) SwitchRoom(code);
    return false;
}

namespace {

void EndGame()
{
    // The rooms' CleanUp events (the running room's and those of persistent
    // rooms left earlier, run as each room goes) see a game that ends: a room
    // change they ask for is refused, as from the Game End events; taken,
    // it would be the room a restarted game starts in.
    const bool endPendingWas = s_gameEndPending;
    s_gameEndPending = true;
    if (g_RunRoom) Run_EndRoom(true);
    for (CRoom*& r : s_runRooms) {
        Camera_RoomRelease(r);
        delete r;
        r = nullptr;
    }
    s_gameEndPending = endPendingWas;
    s_runRooms.clear();
    g_RunRoom = nullptr;
    g_RunState.roomIndex = -1;
    // After the rooms' last events: a load one of them queued goes with the
    // ended game too.
    if (g_pRunGameEndHook) g_pRunGameEndHook();
    Run_FreeCarriedInstances();
    // After the Room End, Game End and CleanUp events: a sound they start or
    // a draw setting they make does not outlive the game into a restart, nor
    // does a video still playing (its thread would post its events into the
    // restarted game, its sound's queue goes before the sounds stop).
    Video_Reset();
    Audio_StopAll(true);
    Text_ResetState();
    if (!Run_ExtensionsFinalise()) return;
    Window_SetCursor(0);
    g_RenderStateManager.InitDefaults();
    CollisionTree_Reset();
    Effects_FreeLayerSurfaces();
    // Whatever the ended game still held goes in one complete collection.
    GC_CollectGenerations(GC_GENERATION_COUNT - 1);
}

}  // namespace

void Run_EndGame()
{
    // The ended game's last events run here, also after the frame loop has
    // stopped, where no frame catches what they throw: an error they raise
    // is the game's unhandled exception, not the process's abort.
    try {
        EndGame();
    } catch (const ZBTXSException& e) {
        Exception_ReportUnhandled(&e.m_value);
    }
}

void Run_FreeCarriedInstances()
{
    for (CInstance* i : s_carried.instances) {
        GC_RemoveRoot(i);
        delete i;
    }
    s_carried.instances.clear();
    s_carried.layers.clear();
}

int32_t Run_PendingRoomSwitch()
{
    int32_t code = g_RoomSwitchCode;
    for (const HeldRoomSwitch* h = s_heldSwitch; h; h = h->outer) {
        const bool batchWins = h->replacedByBatch ? code != ROOM_SWITCH_NONE && !RoomSwitch_EndsGame(h->code)
                                                  : RoomSwitch_EndsGame(code);
        if (!batchWins) code = h->code;
    }
    return code;
}

std::vector<CarriedInstance> Run_CarriedInstances()
{
    std::vector<CarriedInstance> out;
    for (size_t c = 0; c < s_carried.instances.size(); ++c) {
        const std::string& name = c < s_carried.layers.size() ? s_carried.layers[c] : std::string();
        const CLayer* layer = (g_RunRoom && !name.empty()) ? Room_FindLayerByName(g_RunRoom, name.c_str()) : nullptr;
        out.push_back({s_carried.instances[c], layer ? layer->m_id : -1});
    }
    return out;
}

void Command_RoomGoto(int32_t index)
{
    // The game-end code runs before the code becomes ROOM_SWITCH_GAME_END: a
    // change it asks for is refused as well.
    if (g_RunState.gameEnding || s_gameEndPending || RoomSwitch_EndsGame(g_RoomSwitchCode)) {
        ErrorConsole_Output("Unable to change room when exiting the game\n");
        return;
    }
    if (!Room_Exists(index)) {
        // The report throws unless reports are suppressed; only then does the
        // game end at once, so a script that catches it keeps running.
        Error_Report("Unexisting room number: %d", index);
        g_RoomSwitchCode = ROOM_SWITCH_ABORT;
        return;
    }
    g_RoomSwitchCode = index;
    // Room transitions are not drawn: a kind a loaded save put back goes with the change.
    g_GlobalGame.transitionKind = 0;
}

void Command_RoomGotoNext()
{
    if (g_RunState.roomIndex == Room_Last()) {
        Error_Report("Moving to next room after the last room.");
        g_RoomSwitchCode = ROOM_SWITCH_ABORT;
        return;
    }
    Command_RoomGoto(Room_Next(g_RunState.roomIndex));
}

void Command_RoomGotoPrevious()
{
    if (g_RunState.roomIndex == Room_First()) {
        Error_Report("Moving to previous room before the first room.");
        g_RoomSwitchCode = ROOM_SWITCH_ABORT;
        return;
    }
    Command_RoomGoto(Room_Previous(g_RunState.roomIndex));
}

void Command_GameRestart()
{
    // A game this one started runs already: this one ends at the end of the
    // frame, and a restart would run it beside the started one.
    if (Runner_LaunchedGame()) {
        ErrorConsole_Output("game_restart: another game was started; this one ends\n");
        return;
    }
    // The game ends already (game_end ran its game-end code and said so, or
    // the game aborts): a restart would undo that.
    if (g_RunState.gameEnding || RoomSwitch_EndsGame(g_RoomSwitchCode)) {
        ErrorConsole_Output("Unable to restart the game when exiting the game\n");
        return;
    }
    if (g_GameHeader.debuggerMessages) Debug_QueueMessage(2, "Game restarted");
    // The link holds its breakpoints before it asks for the restart.
    if (g_DebugLink.breakpointsHeld) s_debuggerRestart = true;
    g_RoomSwitchCode = ROOM_SWITCH_RESTART;
}

bool Command_GameEnd()
{
    // The debugger's restart is not turned into the game's end.
    if (s_debuggerRestart) return false;
    // An error thrown by the game-end code leaves game_end unfinished; code
    // that catches it goes on in a game that is not ending, else room
    // changes, restarts and game_end itself would be refused from then on.
    struct EndingFlag {
        EndingFlag() { g_RunState.gameEnding = true; }
        ~EndingFlag() { g_RunState.gameEnding = false; }
    } ending;
    // The list is taken first so that its entries never run again, even
    // when one of them ends the game itself; loading a game fills it anew.
    std::vector<uint32_t> entries;
    entries.swap(g_GameEndCode);
    for (uint32_t codeIndex : entries) {
        // One with no code (a damaged file) is named on the error console.
        if (!Code_EntryHasCode(static_cast<int32_t>(codeIndex), "Game end entry")) continue;
        CCode code(static_cast<int32_t>(codeIndex), 0);
        RunCode(reinterpret_cast<CInstance*>(g_pGlobalObject), &code);
    }
    g_RoomSwitchCode = ROOM_SWITCH_GAME_END;
    return true;
}

void Run_GameEndBuiltin(int32_t exitCode)
{
    g_ExitCode = exitCode;
    if (g_RunState.gameEnding) return;
    // Not said when the game does not end.
    if (!Command_GameEnd()) return;
    // The code the process ends with: the game-end code may have set another.
    ReleaseConsole_Output("###game_end###%d\n", g_ExitCode);
}
