// The saved-state ring of a rollback session: the frame count, the last 22
// saved game states with their checksums, the fixed-size input record the
// backends carry, the listener interface through which the session reaches
// the engine, and the rollback log.
#pragma once

#include <cstdint>

// A player's packed input for one frame.
constexpr int32_t GAMEINPUT_BYTES = 30;
struct GameInput {
    int32_t frame;
    int32_t unused;  // -1 after GameInput_Init, else 0
    int32_t size;    // bytes of bits in use
    uint8_t bits[GAMEINPUT_BYTES];
};
// Fills the record: frame and unused -1, bits zeroed then the first size
// bytes copied from bits when given. A size of 0 or above 30 is refused with a
// report (the record is left unchanged).
bool GameInput_Init(GameInput* input, const uint8_t* bits, int32_t size);

// Everything the backends and the ring need of the engine. Slots 1, 3, 6 and
// 10 are part of the interface; nothing in the session calls them.
class SessionListener {
public:
    virtual ~SessionListener() = default;
    // A new heap block holding the current game state (freed through
    // FreeBuffer), and the list of saved instance ids beside it.
    virtual bool SaveGameState(uint8_t** state, int32_t* length, int32_t** list, int32_t* listSize) = 0;
    virtual bool CompressState(const uint8_t* bytes, int32_t length, uint8_t** out, int32_t* outLength) = 0;
    virtual bool LoadGameState(const uint8_t* state, int32_t length, const int32_t* list, int32_t listSize) = 0;
    virtual bool DecompressState(const uint8_t* bytes, int32_t length, uint8_t** out, int32_t* outLength) = 0;
    virtual bool LogGameState(const char* fileName, const uint8_t* bytes, int32_t length) = 0;
    virtual bool ReportStateDiff(const uint8_t* base, int32_t baseLength, const uint8_t* rollback,
                                 int32_t rollbackLength) = 0;
    virtual void* AllocateBuffer(int32_t size) = 0;
    virtual void FreeBuffer(void* block) = 0;
    virtual bool AdvanceFrame() = 0;
    // event: the int32 code followed by that code's fields.
    virtual bool OnEvent(const uint8_t* event, int32_t length) = 0;
    virtual bool PlayersReady() = 0;
    // True when SaveGameState would now give exactly this state and list, a
    // state the listener gave before: the save is then left out. A listener
    // that cannot tell says false.
    virtual bool SaveMatches(const uint8_t* state, int32_t length, const int32_t* list, int32_t listSize)
    {
        (void)state, (void)length, (void)list, (void)listSize;
        return false;
    }
};

struct SavedFrame {
    uint8_t* state;
    int32_t stateSize;
    int32_t* list;  // saved-instance list: count, then the ids
    int32_t listSize;
    int32_t frame;
    int32_t reserved;
    uint32_t checksum;
};

constexpr int32_t SYNC_RING_SLOTS = 22;

struct Sync {
    SessionListener* listener = nullptr;
    SavedFrame ring[SYNC_RING_SLOTS] = {};
    int32_t lastSavedFrame = -1;
    int32_t predictionWindow = 0;
    int32_t players = 0;
    int32_t inputSize = 0;
    int32_t frameCount = 0;
    // Loads refused because the frame had left the ring, its bytes no
    // longer matched the recorded size and checksum, or the listener did not
    // take the state.
    int32_t refusedLoads = 0;
    // The state of a frame checked against its checksum before a save that
    // its load follows (Sync_IncrementFrameBeforeLoad); null once loaded or
    // once anything else is saved.
    const uint8_t* checkedState = nullptr;
    int32_t checkedFrame = -1;
};

void Sync_Init(Sync* sync, SessionListener* listener, int32_t predictionWindow, int32_t players, int32_t inputSize);
// Frees every slot's state and list through the listener.
void Sync_Free(Sync* sync);
// Frame count + 1, then the state of the new frame saved.
void Sync_IncrementFrame(Sync* sync);
// The same, for a save that Sync_LoadFrame(sync, loadFrame, true) follows
// with nothing run between. When that frame's state is in a slot the save
// does not take and its bytes give its checksum, they are checked now, in
// place of the load's check, and while the new state is written the
// listener may set the world's values to that state's where they differ
// (Sync_LoadAfterSave): the load then sets only the rest.
void Sync_IncrementFrameBeforeLoad(Sync* sync, int32_t loadFrame);
// While Sync_IncrementFrameBeforeLoad saves: the state it checked, which is
// loaded right after; null otherwise.
const uint8_t* Sync_LoadAfterSave();
void Sync_SaveCurrentFrame(Sync* sync);
// Loads the saved state of that frame. A frame that has left the ring, an
// empty slot, a slot whose bytes no longer give the recorded checksum, or a
// state the listener refuses is reported, counted and not loaded (false).
// worldIsLastSaved: the caller guarantees that nothing has run since the
// last state was saved (no frame, event or built-in), so the world is in
// that state; the listener may then set only what differs from it. A state
// checked by the save just before (Sync_IncrementFrameBeforeLoad) is not
// checked again.
bool Sync_LoadFrame(Sync* sync, int32_t frame, bool worldIsLastSaved = false);
const SavedFrame& Sync_GetLastSavedFrame(const Sync* sync);
// The state Sync_LoadFrame is handing to the listener, whose bytes it has
// just found to give the checksum recorded when they were saved; null outside
// that call. A listener need not check the form of such a state again when it
// wrote the state itself.
const uint8_t* Sync_VerifiedState();
// The saved frame the world is in while Sync_LoadFrame hands a state over
// with worldIsLastSaved (but for the values that save may have set to the
// state handed over, Sync_IncrementFrameBeforeLoad); null otherwise.
const SavedFrame* Sync_WorldState();
// While a frame runs again to be compared with its first run: the state the
// first run saved and its checksum. A save equal to it byte for byte takes
// that checksum without computing it; the listener need not prepare such a
// save to be loaded over (it is only compared). When the frame's slot holds
// no state and the listener finds that a save would give exactly that state
// and the slot's list (SaveMatches), the slot takes the compared block back
// instead of a new save. Cleared with null.
void Sync_SetComparedState(const uint8_t* bytes, int32_t length, uint32_t checksum);
bool Sync_Comparing();
// Takes the state block of a frame out of its slot, which keeps the frame's
// number, checksum and list but holds no state until it is saved again; null
// when the slot holds no state of that frame.
uint8_t* Sync_TakeState(Sync* sync, int32_t frame, int32_t* length);
// A taken block goes back to its slot when that still holds no state of the
// frame; else it is freed, unless the slot took it back already.
void Sync_PutBackState(Sync* sync, int32_t frame, uint8_t* state, int32_t length);
// Frees the state block of a frame that will not be loaded again; its slot
// keeps the frame's number, checksum and list, and a load of it is refused
// as one of a frame that has left the ring.
void Sync_DropState(Sync* sync, int32_t frame);

// Fletcher-32 over little-endian signed 16-bit words, reduced once per 360
// words; an odd last byte is added unsigned.
uint32_t Rollback_Checksum(const uint8_t* bytes, int32_t length);
// The width of the widest vector steps (16, 32 or 64 bytes) the checksum and
// the comparison of states take on this processor, within the limit set.
int32_t Rollback_VectorBytes();
// Keeps them to at most the given width (to try each of them).
void Rollback_LimitVectorBytes(int32_t bytes);

// The rollback log: off unless the environment switch "rollback_log" is on (a
// non-zero number or "true"); with "rollback_log_file" also on, the lines go
// to "log-<pid>.log" in the save folder, else to standard output.
void Rollback_Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The switches are read once per process; tests decide them again.
void Rollback_LogReset();
// A switch value: a non-zero decimal number or "true" in any letter case.
bool Rollback_SwitchOn(const char* value);

// Writes "Assertion: <expression> @ <file>:<line> (pid:<pid>)" through the log
// and to standard error, shows it in the message box "Rollback Assertion
// Failed" (on the error console when there is no display), and ends the
// process with exit code 1.
[[noreturn]] void Rollback_Assert(const char* expression, const char* file, int32_t line);
