#include "library/Async_Queue.h"

#include "core/RValue.h"
#include "core/Variable_BuiltIn.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "library/DsPool.h"
#include "objects/Event_Steps.h"
#include "platform/MemoryManager.h"
#include "platform/Mutex.h"

#include <climits>
#include <cstring>

void (*g_pHttpPollThreads)() = nullptr;
void (*g_pAsyncQueuedActions)() = nullptr;

namespace {

Mutex* s_httpMutex = nullptr;
HTTP_REQ_CONTEXT* s_head = nullptr;
// The last record of the list (null when it is empty), so that appending
// does not walk the list.
HTTP_REQ_CONTEXT* s_tail = nullptr;
int32_t s_nextId = 0;
uint32_t s_stepPass = 0;  // the number of the running step (Http_ProcessResponses)
// Set while the step runs an asynchronous event: what that event code queues
// waits for the next step (an event that always posts another would otherwise
// hold the frame for ever).
bool s_inEvent = false;

constexpr char kHttpMutexName[] = "HttpMutex";
// Holds "HttpMutex" for a scope (records are made and deleted inside the
// step's hold).
using HttpLock = ThreadHeldLock<&s_httpMutex, kHttpMutexName>;

// async_load as the variable and the data-structure pool both see it.
void SetAsyncLoad(int32_t map)
{
    g_AsyncLoadMap = map;
    g_AsyncLoadMapIndex = map;
}

// A map the queue owns, destroyed only while its slot still holds it: event
// code may have destroyed it and made a map of its own, which then takes the
// slot just freed and is not the queue's to destroy.
void DestroyOwnMap(int32_t map, uint32_t serial)
{
    if (map >= 0) DsMap_DestroyIfSerial(map, serial);
}

// The user data of a posted event.
struct AsyncPosting {
    int32_t map;
    // The map's slot serial when posted: game code may destroy the map before
    // the event and make another in its slot, which is neither the event's
    // async_load nor the queue's to destroy.
    uint32_t mapSerial;
    int32_t subKind;
    int32_t extraBuffer;
    // The buffer's slot serial when posted: the event code may delete the
    // buffer and make another in its slot, which is not the queue's to free.
    uint32_t extraBufferSerial;
};

// A posted event's record carries its posting (one allocation, not two; the
// user data points at it).
class AsyncPostedRecord : public HTTP_REQ_CONTEXT {
public:
    AsyncPosting posting{};
    // Made and dropped by the hundred a frame (network events): the thread
    // keeps freed ones (every member has its initialiser: not cleared first).
    using Memory = ThreadObjectCache<AsyncPostedRecord, 256, false>;
    static void* operator new(size_t size) { return Memory::Take(size); }
    static void operator delete(void* p) { Memory::Give(p); }
};

int32_t PostedCompletion(HTTP_REQ_CONTEXT*, void* user, int32_t* asyncLoad)
{
    auto* posting = static_cast<AsyncPosting*>(user);
    const bool stillPosted = posting->map >= 0 && DsMap_SlotSerial(posting->map) == posting->mapSerial;
    *asyncLoad = stillPosted ? posting->map : -1;
    // The queue destroys the map after the event; cleanup must not see it again.
    posting->map = -1;
    return posting->subKind;
}

void PostedCleanup(HTTP_REQ_CONTEXT* record)
{
    auto* posting = static_cast<AsyncPosting*>(record->m_userData);
    if (posting == nullptr) return;
    DestroyOwnMap(posting->map, posting->mapSerial);
    // A sound the event made of the buffer reads it in place: it goes once
    // the sound lets it go.
    if (posting->extraBuffer >= 0) Buffer_FreeIfSerialWhenUnused(posting->extraBuffer, posting->extraBufferSerial);
    record->m_userData = nullptr;  // goes with the record
}

// Performs an asynchronous event from the step's walk.
void BroadcastInStep(int32_t subKind)
{
    const bool outer = s_inEvent;
    s_inEvent = true;
    Event_BroadcastAsync(subKind);
    s_inEvent = outer;
}

// Delivers one ready record that is already out of the list, then deletes it.
void Deliver(HTTP_REQ_CONTEXT* record)
{
    SetAsyncLoad(-1);
    if (record->m_completion) {
        int32_t map = -1;
        int32_t sub = record->m_completion(record, record->m_userData, &map);
        SetAsyncLoad(map);
        const uint32_t serial = DsMap_SlotSerial(map);
        if (sub >= 60) BroadcastInStep(sub);
        DestroyOwnMap(map, serial);
    }
    SetAsyncLoad(-1);
    if (record->m_cleanup) record->m_cleanup(record);
    delete record;
}

void ProgressEvent(HTTP_REQ_CONTEXT* record)
{
    SetAsyncLoad(-1);
    int32_t map = DsMap_CreateWithPairs(5, "id", static_cast<double>(record->m_id), static_cast<const char*>(nullptr),
                                        "status", 1.0, static_cast<const char*>(nullptr), "url", 0.0,
                                        record->m_url ? record->m_url : "", "contentLength",
                                        static_cast<double>(record->m_contentLength),
                                        static_cast<const char*>(nullptr), "sizeDownloaded",
                                        static_cast<double>(record->m_received), static_cast<const char*>(nullptr));
    SetAsyncLoad(map);
    const uint32_t serial = DsMap_SlotSerial(map);
    BroadcastInStep(ASYNC_HTTP);
    DestroyOwnMap(map, serial);
    SetAsyncLoad(-1);
}

}  // namespace

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT()
{
    HttpLock guard;
    if (m_data) MEM_FREE(m_data);
    m_data = nullptr;
    if (m_url) MEM_FREE(m_url);
    m_url = nullptr;
    DestroyOwnMap(m_headerMap, m_headerMapSerial);
    m_headerMap = -1;
}

namespace {

// Construct's work, the record starting in the given state; the caller holds
// "HttpMutex", then "DsMutex".
void Async_Fill(HTTP_REQ_CONTEXT* r, const char* url, int32_t capacity, AsyncCompletion completion,
                AsyncCleanup cleanup, void* user, bool append, int32_t state)
{
    r->m_url = url ? String_Duplicate(url) : nullptr;
    r->m_capacity = capacity > 0 ? capacity : 0;
    r->m_data = nullptr;
    if (r->m_capacity > 0) {
        r->m_data = static_cast<uint8_t*>(MEM_ALLOC(static_cast<uint64_t>(r->m_capacity)));
        std::memset(r->m_data, 0xFF, static_cast<size_t>(r->m_capacity));
    }
    r->m_userData = user;
    r->m_completion = completion;
    r->m_cleanup = cleanup;
    r->m_step = nullptr;
    r->m_active = 1;
    // Queued by an asynchronous event's code: not visited until the next step.
    r->m_stepPass = s_inEvent ? s_stepPass : 0;
    // Others see the record through the list only, once the lock is released
    // (which orders this store before them): no fence of its own.
    r->m_state.store(state, std::memory_order_relaxed);
    r->m_id = s_nextId;
    // Past the largest id the counter starts again at 0: a negative id would
    // read as a request refused, and the sum past it is undefined.
    s_nextId = s_nextId == INT32_MAX ? 0 : s_nextId + 1;
    r->m_httpStatus = 200;
    r->m_received = 0;
    r->m_contentLength = -1;
    r->m_headerMap = g_DsMapPool.Insert(DsMap_New());
    r->m_headerMapSerial = DsMap_SlotSerial(r->m_headerMap);
    r->m_next = nullptr;
    if (append && s_head) {
        s_tail->m_next = r;
        s_tail = r;
    } else {
        r->m_next = s_head;
        s_head = r;
        if (s_tail == nullptr) s_tail = r;
    }
}

// A posted event's record, ready; the caller holds the locks as for Async_Fill.
HTTP_REQ_CONTEXT* Async_PostLocked(int32_t map, int32_t extraBuffer, int32_t subKind)
{
    auto* record = new AsyncPostedRecord;
    const uint32_t serial = extraBuffer >= 0 ? Buffer_SlotSerial(extraBuffer) : 0;
    // An index that names no map now (one the game destroyed) posts no map:
    // a map made in that free slot before the event (the record's own header
    // map, or the game's) is neither the event's async_load nor the queue's.
    if (map >= 0 && DsMap_Get(map) == nullptr) map = -1;
    record->posting = AsyncPosting{map, map >= 0 ? DsMap_SlotSerial(map) : 0, subKind, extraBuffer, serial};
    Async_Fill(record, nullptr, 0, PostedCompletion, PostedCleanup, &record->posting, true, ASYNC_STATE_READY);
    return record;
}

}  // namespace

void HTTP_REQ_CONTEXT::Construct(const char* url, int32_t capacity, AsyncCompletion completion, AsyncCleanup cleanup,
                                 void* user, bool append)
{
    HttpLock http;
    DsLock ds;
    Async_Fill(this, url, capacity, completion, cleanup, user, append, ASYNC_STATE_CREATED);
}

int32_t Async_PeekNextId()
{
    HttpLock guard;
    return s_nextId;
}

int32_t* Async_IdCounter() { return &s_nextId; }

HTTP_REQ_CONTEXT* Async_PostEventEx(int32_t map, int32_t extraBuffer, int32_t subKind)
{
    HttpLock http;
    DsLock ds;
    return Async_PostLocked(map, extraBuffer, subKind);
}

void Async_PostEventsEx(int32_t count, const int32_t* maps, const int32_t* extraBuffers, int32_t subKind)
{
    HttpLock http;
    DsLock ds;
    for (int32_t i = 0; i < count; ++i) Async_PostLocked(maps[i], extraBuffers ? extraBuffers[i] : -1, subKind);
}

HTTP_REQ_CONTEXT* Async_PostEvent(int32_t map, int32_t subKind) { return Async_PostEventEx(map, -1, subKind); }

bool Async_Unlink(HTTP_REQ_CONTEXT* record)
{
    HttpLock guard;
    HTTP_REQ_CONTEXT* previous = nullptr;
    for (HTTP_REQ_CONTEXT** link = &s_head; *link; previous = *link, link = &(*link)->m_next)
        if (*link == record) {
            *link = record->m_next;
            if (s_tail == record) s_tail = previous;
            record->m_next = nullptr;
            return true;
        }
    return false;
}

void Http_ProcessResponses()
{
    if (g_pHttpPollThreads) g_pHttpPollThreads();
    HttpLock http;
    DsLock ds;
    if (g_pAsyncQueuedActions) g_pAsyncQueuedActions();
    Buffer_FreeReleased();
    // Each record is visited once a step: its hook and its progress event run
    // once a frame, however often the walk starts again.
    if (++s_stepPass == 0) s_stepPass = 1;
    const uint32_t pass = s_stepPass;
    HTTP_REQ_CONTEXT* previous = nullptr;
    HTTP_REQ_CONTEXT* record = s_head;
    while (record) {
        if (!record->m_active || record->m_stepPass == pass) {
            previous = record;
            record = record->m_next;
            continue;
        }
        record->m_stepPass = pass;
        if (record->m_step) record->m_step(record);
        const int32_t state = record->m_state.load();
        if (state == ASYNC_STATE_RECEIVING && record->m_completion) {
            ProgressEvent(record);
        } else if (state == ASYNC_STATE_READY) {
            if (previous) previous->m_next = record->m_next;
            else s_head = record->m_next;
            if (s_tail == record) s_tail = previous;
            record->m_next = nullptr;
            Deliver(record);
            // The walk starts again (the event code may have unlinked records);
            // the records it linked in carry this step's pass and wait.
            previous = nullptr;
            record = s_head;
            continue;
        }
        previous = record;
        record = record->m_next;
    }
}

void Async_ClearRequests()
{
    HttpLock http;
    DsLock ds;
    while (HTTP_REQ_CONTEXT* record = s_head) {
        s_head = record->m_next;
        if (s_head == nullptr) s_tail = nullptr;
        record->m_next = nullptr;
        if (record->m_cleanup) record->m_cleanup(record);
        delete record;
    }
}

int32_t Async_PendingCount()
{
    HttpLock guard;
    int32_t n = 0;
    for (HTTP_REQ_CONTEXT* r = s_head; r; r = r->m_next) ++n;
    return n;
}

namespace {

constexpr uint32_t REF_DS_MAP = 0x2000002;

bool DsMapRef(RValue* r, int32_t index)
{
    RValue_Release(r);
    RValue_InitRef(r, REF_DS_MAP, index);
    return true;
}
bool Get_AsyncLoad(CInstance*, int32_t, RValue* r) { return DsMapRef(r, g_AsyncLoadMap); }
bool Get_EventData(CInstance*, int32_t, RValue* r) { return DsMapRef(r, g_EventDataMap); }
bool Get_IapData(CInstance*, int32_t, RValue* r) { return DsMapRef(r, -1); }

const BuiltinVariableRow kAsyncVariableRows[] = {
    {"async_load", Get_AsyncLoad, nullptr},
    {"event_data", Get_EventData, nullptr},
    {"iap_data", Get_IapData, nullptr},
};

}  // namespace

void Async_RegisterVariables() { Variable_BuiltIn_Attach(kAsyncVariableRows); }
