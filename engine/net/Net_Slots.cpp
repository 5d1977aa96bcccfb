// The slot table, its lock and the network events.
#include "net/Net_Slots.h"

#include <cstring>
#include <vector>

#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "platform/Mutex.h"

SocketEntry g_SocketTable[kSocketTableSize];

namespace {

Mutex* s_socketMutex = nullptr;
constexpr char kSocketMutexName[] = "SocketMutex";
// The thread enters the lock once: holds inside its first one only count.
using SocketHold = ThreadHeldLock<&s_socketMutex, kSocketMutexName>;
// One past the highest entry ever taken since the table was last emptied:
// nothing at or above it is in use, so the network step stops there.
int32_t s_tableEnd = 0;

// An event raised while "SocketMutex" is held, posted after it is released.
struct PendingEvent {
    // Made in place by PendEvent, which sets every field (an event a packet:
    // nothing is cleared first).
    PendingEvent() {}
    int32_t type;
    int32_t id;
    int32_t socket;
    int32_t buffer;
    int32_t size;
    int32_t port;
    int32_t otherPort;
    int32_t messageType;
    int32_t succeeded;
    // A data event's buffer until it takes its slot at the flush (buffer is
    // -1 till then): one hold of the registry lock for all of a flush.
    IBuffer* made;
    // The address, as long as any socket's address text.
    char ip[64];
};
std::vector<PendingEvent> s_pending;
Mutex* s_pendingMutex = nullptr;

// The list of the outermost NetworkStepEvents scope of the thread, if any.
thread_local std::vector<PendingEvent>* t_stepEvents = nullptr;

// Keeps an event of the type, ids, port and address; fill sets the fields
// the kind has beyond them (the others are 0, no buffer).
template <typename Fill>
void PendEvent(int32_t type, int32_t id, int32_t socket, int32_t port, const char* ip, Fill&& fill)
{
    auto keep = [&](std::vector<PendingEvent>& list) {
        PendingEvent& e = list.emplace_back();
        e.type = type;
        e.id = id;
        e.socket = socket;
        e.buffer = -1;
        e.size = 0;
        e.port = port;
        e.otherPort = 0;
        e.messageType = 0;
        e.succeeded = 0;
        e.made = nullptr;
        fill(e);
        const size_t n = ip ? strnlen(ip, sizeof e.ip - 1) : 0;
        if (n) memcpy(e.ip, ip, n);
        e.ip[n] = '\0';
    };
    if (t_stepEvents) {
        keep(*t_stepEvents);
        return;
    }
    MutexGuard guard(Mutex_GetLazy(&s_pendingMutex, "NetEventMutex"));
    keep(s_pending);
}

}  // namespace

void (*g_pNetworkPostEvent)(int32_t map, int32_t buffer) = nullptr;

void SocketMutex_Lock() { SocketHold::Enter(); }
void SocketMutex_Unlock() { SocketHold::Leave(); }

int32_t Network_AllocSlot()
{
    SocketLock lock;
    for (int32_t i = 0; i < kSocketTableSize; ++i) {
        if (g_SocketTable[i].inUse) continue;
        static uint32_t s_taken = 0;
        g_SocketTable[i] = SocketEntry{};
        g_SocketTable[i].inUse = true;
        g_SocketTable[i].taken = ++s_taken != 0 ? s_taken : ++s_taken;
        if (i >= s_tableEnd) s_tableEnd = i + 1;
        return i;
    }
    return -1;
}

int32_t Network_TableEnd() { return s_tableEnd; }

NetworkStepEvents::NetworkStepEvents()
{
    thread_local std::vector<PendingEvent> list;
    if (t_stepEvents) return;
    t_stepEvents = &list;
    m_outermost = true;
}

NetworkStepEvents::~NetworkStepEvents()
{
    if (!m_outermost) return;
    std::vector<PendingEvent>* list = t_stepEvents;
    t_stepEvents = nullptr;
    if (list->empty()) return;
    MutexGuard guard(Mutex_GetLazy(&s_pendingMutex, "NetEventMutex"));
    if (s_pending.empty()) s_pending.swap(*list);
    else s_pending.insert(s_pending.end(), list->begin(), list->end());
    list->clear();
}

void Network_PostConnect(int32_t serverId, int32_t socketId, int32_t port, int32_t otherPort, const char* ip,
                         bool connected)
{
    PendEvent(connected ? 1 : 2, serverId, socketId, port, ip, [otherPort](PendingEvent& e) { e.otherPort = otherPort; });
}

void Network_PostDataFrom(int32_t id, int32_t port, const char* ip, IBuffer* buffer, int32_t size,
                          int32_t messageType)
{
    PendEvent(3, id, id, port, ip, [&](PendingEvent& e) {
        e.size = size;
        e.messageType = messageType;
        e.made = buffer;
    });
}

void Network_PostConnectResultFrom(int32_t id, int32_t port, const char* ip, bool succeeded)
{
    PendEvent(4, id, id, port, ip, [succeeded](PendingEvent& e) { e.succeeded = succeeded ? 1 : 0; });
}

namespace {

// An event map holds at most seven pairs: a small bucket table keeps making and
// freeing one cheap (a default map has 256 buckets to clear when it goes).
constexpr int32_t kEventMapBuckets = 8;

// The four key lists of the network events, in the order scripts find their
// pairs. Maps made from them come back to them when destroyed unchanged, with
// their keys in place; made once and never destroyed (their maps may still be
// queued at exit).
struct EventShapes {
    DsMapShape& connect = *new DsMapShape({"type", "id", "socket", "port", "other_port", "ip"}, kEventMapBuckets);
    DsMapShape& data = *new DsMapShape({"type", "id", "buffer", "size", "ip", "port"}, kEventMapBuckets);
    DsMapShape& typedData =
        *new DsMapShape({"type", "id", "buffer", "size", "ip", "port", "message_type"}, kEventMapBuckets);
    DsMapShape& connectResult =
        *new DsMapShape({"type", "socket", "id", "succeeded", "ip", "port"}, kEventMapBuckets);
};
EventShapes& Shapes()
{
    static EventShapes shapes;
    return shapes;
}

void ReleaseEventShapes()
{
    EventShapes& shapes = Shapes();
    for (DsMapShape* shape : {&shapes.connect, &shapes.data, &shapes.typedData, &shapes.connectResult})
        shape->ReleaseSpares();
}

// The address text of the last event, kept by the thread that makes the maps:
// a run of events from one peer shares one counted string.
struct LastAddress {
    RValue text;
    LastAddress() { RValue_InitUndefined(&text); }
    ~LastAddress() { RValue_Release(&text); }
};

// The address of the event as a string value held by the thread (not owned
// by the caller); an address equal to the last one this thread made takes
// the same value.
RValue AddressValue(const PendingEvent& e)
{
    thread_local LastAddress last;
    const char* text = e.ip;
    const RefString* held = KindOf(&last.text) == VALUE_STRING ? last.text.pRefString : nullptr;
    if (held == nullptr || held->text == nullptr || strcmp(text, held->text) != 0) {
        RValue_Release(&last.text);
        RValue_InitString(&last.text, text);
    }
    return last.text;
}

// A number value as RValue_InitReal makes it (inline: a map an event, a
// handful of numbers a map).
inline void EventNumber(RValue* v, double number)
{
    v->val = number;
    v->flags = 0;
    v->kind = VALUE_NUMBER;
}

CDS_Map* EventMap(const PendingEvent& e)
{
    EventShapes& shapes = Shapes();
    RValue v[7];
    // Numbers own nothing; the address is lent: the map takes its own reference.
    const auto numbers = [&v](std::initializer_list<double> list) {
        int32_t i = 0;
        for (double d : list) EventNumber(&v[i++], d);
    };
    if (e.type == 4) {
        numbers({4, static_cast<double>(e.socket), static_cast<double>(e.id), static_cast<double>(e.succeeded)});
        v[4] = AddressValue(e);
        EventNumber(&v[5], e.port);
        return DsMap_NewShaped(&shapes.connectResult, v);
    }
    if (e.type == 3) {
        numbers({3, static_cast<double>(e.id), static_cast<double>(e.buffer), static_cast<double>(e.size)});
        v[4] = AddressValue(e);
        EventNumber(&v[5], e.port);
        EventNumber(&v[6], e.messageType);
        return DsMap_NewShaped(e.messageType != 0 ? &shapes.typedData : &shapes.data, v);
    }
    numbers({static_cast<double>(e.type), static_cast<double>(e.id), static_cast<double>(e.socket),
             static_cast<double>(e.port), static_cast<double>(e.otherPort)});
    v[5] = AddressValue(e);
    return DsMap_NewShaped(&shapes.connect, v);
}

}  // namespace

void Network_FlushEvents()
{
    // Reused from flush to flush: steady traffic allocates no lists.
    thread_local std::vector<PendingEvent> events;
    thread_local std::vector<int32_t> maps;
    thread_local std::vector<int32_t> buffers;
    thread_local std::vector<IBuffer*> made;
    {
        MutexGuard guard(Mutex_GetLazy(&s_pendingMutex, "NetEventMutex"));
        if (s_pending.empty()) return;
        events.swap(s_pending);
    }
    // The data events' buffers take their slots in event order.
    made.clear();
    for (const PendingEvent& e : events)
        if (e.made) made.push_back(e.made);
    if (!made.empty()) {
        buffers.resize(made.size());
        Buffer_AdoptMany(made.data(), static_cast<int32_t>(made.size()), buffers.data());
        size_t next = 0;
        for (PendingEvent& e : events)
            if (e.made) {
                e.buffer = buffers[next++];
                e.made = nullptr;
            }
    }
    {
        // Every map of the flush made under one hold of "DsMutex", released
        // before the queue is entered.
        DsLock lock;
        maps.clear();
        for (const PendingEvent& e : events) maps.push_back(g_DsMapPool.Insert(EventMap(e)));
    }
    if (g_pNetworkPostEvent) {
        for (size_t i = 0; i < events.size(); ++i) g_pNetworkPostEvent(maps[i], events[i].buffer);
    } else {
        buffers.clear();
        for (const PendingEvent& e : events) buffers.push_back(e.buffer);
        Async_PostEventsEx(static_cast<int32_t>(maps.size()), maps.data(), buffers.data(), kNetworkEventKind);
    }
    events.clear();
}

void Network_ResetSlots()
{
    {
        SocketLock lock;
        s_tableEnd = 0;
    }
    {
        MutexGuard guard(Mutex_GetLazy(&s_pendingMutex, "NetEventMutex"));
        for (PendingEvent& e : s_pending) Buffer_Discard(e.made);
        s_pending.clear();
    }
    ReleaseEventShapes();
}
