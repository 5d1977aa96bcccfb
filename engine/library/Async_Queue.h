// The asynchronous request list: every result that arrives outside a script's
// own call (buffer saves and loads, HTTP replies, dialogs, posted events) is a
// record linked into one list under "HttpMutex". Once per frame the main thread
// delivers each ready record as an asynchronous Other event, with the result
// map visible to scripts as async_load.
#pragma once

#include <atomic>
#include <cstdint>

#include "objects/Event_Kinds.h"  // the sub-kinds raised through the queue

// Record states.
enum : int32_t {
    ASYNC_STATE_CREATED = 1,
    ASYNC_STATE_RECEIVING = 3,
    ASYNC_STATE_SENT_GET = 5,
    ASYNC_STATE_SENT_POST = 6,
    ASYNC_STATE_READY = 7,
    ASYNC_STATE_WAIT_POST = 8,
    ASYNC_STATE_WAIT_GET = 9,
    ASYNC_STATE_WAIT_GENERAL = 10,
};

class HTTP_REQ_CONTEXT;
// Called once when the record is ready: stores the result map's index through
// asyncLoad and returns the sub-kind to raise (below 60: no event).
using AsyncCompletion = int32_t (*)(HTTP_REQ_CONTEXT* record, void* user, int32_t* asyncLoad);
using AsyncCleanup = void (*)(HTTP_REQ_CONTEXT* record);
using AsyncStep = void (*)(HTTP_REQ_CONTEXT* record);

class HTTP_REQ_CONTEXT {
public:
    HTTP_REQ_CONTEXT() = default;
    // Frees the data block, the url and the header map. The record must
    // already be out of the list.
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    // Fills the fields, takes an id from the request counter, makes the header
    // map and links the record in: at the tail when append and the list is
    // not empty, else at the head. Thread-safe.
    void Construct(const char* url, int32_t capacity, AsyncCompletion completion, AsyncCleanup cleanup, void* user,
                   bool append);

    HTTP_REQ_CONTEXT* m_next = nullptr;
    uint8_t* m_data = nullptr;
    void* m_userData = nullptr;
    char* m_url = nullptr;
    AsyncCompletion m_completion = nullptr;
    AsyncCleanup m_cleanup = nullptr;
    AsyncStep m_step = nullptr;
    uint8_t m_active = 0;
    // Written by the thread that owns the work, read by the step under the lock.
    std::atomic<int32_t> m_state{ASYNC_STATE_CREATED};
    int32_t m_id = -1;
    int32_t m_httpStatus = 200;
    int32_t m_headerMap = -1;
    int32_t m_capacity = 0;
    int32_t m_received = 0;
    int32_t m_contentLength = -1;
    // The header map's slot serial: the map is destroyed with the record only
    // while its slot still holds it.
    uint32_t m_headerMapSerial = 0;
    // The step that last visited the record: the walk starts again after each
    // delivery, and a record it has already seen is passed over.
    uint32_t m_stepPass = 0;
};

// The id the next record will take (built-ins return it as their request id).
int32_t Async_PeekNextId();
// The counter itself, handed to native extensions that take request ids from it.
int32_t* Async_IdCounter();
// Posts a ready result: the map (filled by the caller) belongs to the queue
// and is destroyed after its event. Usable from any thread.
HTTP_REQ_CONTEXT* Async_PostEvent(int32_t map, int32_t subKind);
// As above; the extra buffer is freed after the event (-1: none), unless the
// event code deleted it and its slot holds another buffer by then.
HTTP_REQ_CONTEXT* Async_PostEventEx(int32_t map, int32_t extraBuffer, int32_t subKind);
// Posts count results at once, in order, as that many Async_PostEventEx calls
// would, under one hold of the locks (extraBuffers may be null: none).
void Async_PostEventsEx(int32_t count, const int32_t* maps, const int32_t* extraBuffers, int32_t subKind);
// Takes a record that never got posted back out of the list (a producer's own
// failure path); the caller deletes it. False when it is not in the list.
bool Async_Unlink(HTTP_REQ_CONTEXT* record);

// The per-frame step: delivers every ready record (and HTTP progress).
void Http_ProcessResponses();
// Reaps finished HTTP workers; the HTTP service sets it.
// Filled by services/Function_Http.cpp (Http_RegisterBuiltins).
extern void (*g_pHttpPollThreads)();
// Runs the actions queued by the debug overlay's buttons, first in the step
// and under its locks; the debug overlay sets it.
// Filled by debug/Debug_Module.cpp (DebugModule_Hooks).
extern void (*g_pAsyncQueuedActions)();

// Shut-down and game restart: pending records are deleted without delivery.
void Async_ClearRequests();
int32_t Async_PendingCount();

// The data-structure maps handed to scripts by the asynchronous and data
// events while they are delivered (-1 before the first one).
inline int32_t g_AsyncLoadMap = -1;  // async_load
inline int32_t g_EventDataMap = -1;  // event_data (gestures, skeletons, sequences)
// Attaches the accessors of async_load, event_data and iap_data (no purchases:
// always -1) to the built-in variable names.
void Async_RegisterVariables();
