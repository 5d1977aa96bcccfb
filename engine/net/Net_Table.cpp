// The socket table, the network step and the network events.
#include "net/Net_Table.h"

#include <cstring>
#include <string>
#include <vector>

#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "net/Net_Rely.h"
#include "net/Net_Server.h"
#include "net/Net_Socket.h"
#include "platform/Console.h"
#include "platform/Mutex.h"

SocketEntry g_SocketTable[kSocketTableSize];

namespace {

Mutex* s_socketMutex = nullptr;

// An event raised while "SocketMutex" is held, posted after it is released.
struct PendingEvent {
    int32_t type;
    int32_t id;
    int32_t socket;
    int32_t buffer;
    int32_t size;
    int32_t port;
    int32_t otherPort;
    int32_t messageType;
    int32_t succeeded;
    std::string ip;
};
std::vector<PendingEvent> s_pending;
Mutex* s_pendingMutex = nullptr;

void PostToQueue(int32_t map, int32_t buffer) { Async_PostEventEx(map, buffer, kNetworkEventKind); }

void PendEvent(PendingEvent e)
{
    MutexGuard guard(Mutex_GetLazy(&s_pendingMutex, "NetEventMutex"));
    s_pending.push_back(std::move(e));
}

void ClearEntry(int32_t index)
{
    SocketEntry& e = g_SocketTable[index];
    if (e.server) {
        for (int32_t i = 0; i < kSocketTableSize; ++i) {
            SocketEntry& c = g_SocketTable[i];
            if (!c.inUse || !c.serverClient || c.socket == nullptr) continue;
            if (!e.server->RemoveClient(c.socket)) continue;
            delete c.socket;
            c = SocketEntry{};
        }
        e.server->Close();
        delete e.server;
    } else if (e.socket) {
        for (int32_t i = 0; i < kSocketTableSize; ++i)
            if (g_SocketTable[i].inUse && g_SocketTable[i].server) g_SocketTable[i].server->RemoveClient(e.socket);
        e.socket->Close();
        e.socket->m_state = CONN_CLOSED;
        delete e.socket;
    }
    Rely_Forget(index);
    e = SocketEntry{};
}

}  // namespace

void (*g_pNetworkPostEvent)(int32_t map, int32_t buffer) = PostToQueue;

IBuffer* Network_SendBuffer(int32_t buffer, int32_t& size)
{
    IBuffer* b = Buffer_Get(buffer);
    if (b == nullptr) return nullptr;
    if (size > b->UsedSize()) size = b->UsedSize();
    if (size < 0) size = 0;
    return b;
}

zbSocket* Network_EntrySocket(int32_t index)
{
    if (index < 0 || index >= kSocketTableSize || !g_SocketTable[index].inUse) return nullptr;
    if (g_SocketTable[index].socket) return g_SocketTable[index].socket;
    return g_SocketTable[index].server ? g_SocketTable[index].server->m_listen : nullptr;
}

void SocketMutex_Lock() { Mutex_LockLazy(&s_socketMutex, "SocketMutex"); }
void SocketMutex_Unlock() { s_socketMutex->Unlock(); }

int32_t Network_AllocSlot()
{
    SocketLock lock;
    for (int32_t i = 0; i < kSocketTableSize; ++i) {
        if (g_SocketTable[i].inUse) continue;
        g_SocketTable[i] = SocketEntry{};
        g_SocketTable[i].inUse = true;
        return i;
    }
    return -1;
}

int32_t Network_NewSocket(int32_t type)
{
    SocketLock lock;
    const int32_t index = Network_AllocSlot();
    if (index < 0) return -1;
    auto* s = new zbSocket(type);
    s->m_id = index;
    s->AllocReceiveBuffer(65536);
    g_SocketTable[index].socket = s;
    if (Socket_IsDatagram(type)) s->Create();
    return index;
}

void Network_DestroySocket(int32_t index)
{
    if (index < 0 || index >= kSocketTableSize) {
        ErrorConsole_Output("FreeSocket: Specified socket %d invalid\n", index);
        return;
    }
    SocketLock lock;
    if (g_SocketTable[index].inUse) ClearEntry(index);
}

int32_t FreeSocket(zbSocket* socket)
{
    SocketLock lock;
    for (int32_t i = 0; i < kSocketTableSize; ++i) {
        if (!g_SocketTable[i].inUse || g_SocketTable[i].socket != socket) continue;
        ClearEntry(i);
        return i;
    }
    return -1;
}

void Network_FreeAllSockets()
{
    for (int32_t i = 0; i < kSocketTableSize; ++i) Network_DestroySocket(i);
    Rely_Reset();
    MutexGuard guard(Mutex_GetLazy(&s_pendingMutex, "NetEventMutex"));
    for (PendingEvent& e : s_pending)
        if (e.buffer >= 0) Buffer_Free(e.buffer);
    s_pending.clear();
}

void Network_PumpServers()
{
    SocketLock lock;
    for (int32_t i = 0; i < kSocketTableSize; ++i)
        if (g_SocketTable[i].inUse && g_SocketTable[i].server) g_SocketTable[i].server->Process();
}

void Network_Update()
{
    {
        const bool changed = Network_RefreshInterfaces();
        SocketLock lock;
        for (int32_t i = 0; i < kSocketTableSize; ++i) {
            SocketEntry& e = g_SocketTable[i];
            if (!e.inUse) continue;
            if (e.server) {
                zbSocket* l = e.server->m_listen;
                if (changed && l && l->m_multicast) l->UpdateMulticastGroups(Network_GetInterfaceSet());
                e.server->Process();
                continue;
            }
            zbSocket* s = e.socket;
            if (s == nullptr) continue;
            if (changed && s->m_multicast) s->UpdateMulticastGroups(Network_GetInterfaceSet());
            s->UpdateConnect();
            if (s->m_receive.empty() || e.serverClient || s->m_connecting || s->m_wsConnecting ||
                s->m_handshakeRunning)
                continue;
            if (Socket_IsStream(s->m_type)) {
                s->Receive(nullptr);
                if (s->m_broken) {
                    // The peer announced more than any packet may hold.
                    s->Close();
                    s->m_broken = false;
                    s->m_leftover.Clear();
                }
            } else {
                s->ReceiveDatagrams();
            }
        }
        Rely_Update();
    }
    Network_FlushEvents();
}

int32_t Network_SendUDP(int32_t index, const char* host, int32_t port, int32_t buffer, int32_t size, bool withHeader)
{
    SocketLock lock;
    if (index < 0 || index >= kSocketTableSize || !g_SocketTable[index].inUse) return -1;
    IBuffer* b = Network_SendBuffer(buffer, size);
    if (b == nullptr) return -1;
    SocketEntry& e = g_SocketTable[index];
    if (e.socket && withHeader && e.socket->m_reliable) {
        const int32_t r = Rely_Send(index, host, port, b->Data(), size);
        if (r < 0) return r;
        if (r <= kRelyHeaderSize) return -4;
        return r - kRelyHeaderSize;
    }
    zbSocket* s = Network_EntrySocket(index);
    if (s == nullptr) return -1;
    return s->SendPacketTo(host, port, b->Data(), size, withHeader);
}

void Network_PostConnect(int32_t serverId, int32_t socketId, int32_t port, int32_t otherPort, const char* ip,
                         bool connected)
{
    PendEvent(PendingEvent{connected ? 1 : 2, serverId, socketId, -1, 0, port, otherPort, 0, 0, ip ? ip : ""});
}

void Network_PostData(int32_t id, int32_t buffer, int32_t size, int32_t messageType)
{
    SocketLock lock;
    zbSocket* s = Network_EntrySocket(id);
    PendEvent(PendingEvent{3, id, id, buffer, size, s ? s->m_port : 0, 0, messageType, 0,
                           s ? s->m_addressText : ""});
}

void Network_PostConnectResult(int32_t id, bool succeeded)
{
    SocketLock lock;
    zbSocket* s = Network_EntrySocket(id);
    PendEvent(PendingEvent{4, id, id, -1, 0, s ? s->m_port : 0, 0, 0, succeeded ? 1 : 0,
                           s ? s->m_addressText : ""});
}

namespace {

// An event map holds at most six pairs: a small bucket table keeps making and
// freeing one cheap (a default map has 256 buckets to clear when it goes).
constexpr int32_t kEventMapBuckets = 8;

// The keys of the event maps with their hashes, made once and shared by every
// map (a key is a counted string: adding it to a map allocates nothing).
struct EventKey {
    RValue name;
    uint32_t hash;
};
struct EventKeys {
    EventKey type, id, socket, buffer, size, ip, port, otherPort, messageType, succeeded;
    EventKeys()
    {
        const std::pair<EventKey*, const char*> names[] = {
            {&type, "type"}, {&id, "id"}, {&socket, "socket"}, {&buffer, "buffer"}, {&size, "size"}, {&ip, "ip"},
            {&port, "port"}, {&otherPort, "other_port"}, {&messageType, "message_type"}, {&succeeded, "succeeded"}};
        for (const auto& [key, name] : names) {
            RValue_InitString(&key->name, name);
            key->hash = DsMap_HashKey(&key->name);
        }
    }
};

void AddNumber(CDS_Map* map, const EventKey& key, double number)
{
    RValue value;
    RValue_InitReal(&value, number);
    map->AddHashed(&key.name, key.hash, &value);
}

// The address text of the last event, kept by the thread that makes the maps:
// a run of events from one peer shares one counted string.
struct LastAddress {
    RValue text;
    LastAddress() { RValue_InitUndefined(&text); }
    ~LastAddress() { RValue_Release(&text); }
};

void AddText(CDS_Map* map, const EventKey& key, const std::string& text)
{
    thread_local LastAddress last;
    const RefString* held = KindOf(&last.text) == VALUE_STRING ? last.text.pRefString : nullptr;
    if (held == nullptr || held->text == nullptr || text != held->text) {
        RValue_Release(&last.text);
        RValue_InitString(&last.text, text.c_str());
    }
    map->AddHashed(&key.name, key.hash, &last.text);
}

CDS_Map* EventMap(const PendingEvent& e)
{
    static const EventKeys keys;
    auto* map = new CDS_Map(kEventMapBuckets);
    AddNumber(map, keys.type, e.type);
    if (e.type == 4) {
        AddNumber(map, keys.socket, e.socket);
        AddNumber(map, keys.id, e.id);
        AddNumber(map, keys.succeeded, e.succeeded);
        AddText(map, keys.ip, e.ip);
        AddNumber(map, keys.port, e.port);
    } else if (e.type == 3) {
        AddNumber(map, keys.id, e.id);
        AddNumber(map, keys.buffer, e.buffer);
        AddNumber(map, keys.size, e.size);
        AddText(map, keys.ip, e.ip);
        AddNumber(map, keys.port, e.port);
        if (e.messageType != 0) AddNumber(map, keys.messageType, e.messageType);
    } else {
        AddNumber(map, keys.id, e.id);
        AddNumber(map, keys.socket, e.socket);
        AddNumber(map, keys.port, e.port);
        AddNumber(map, keys.otherPort, e.otherPort);
        AddText(map, keys.ip, e.ip);
    }
    return map;
}

}  // namespace

void Network_FlushEvents()
{
    // Reused from flush to flush: steady traffic allocates no lists.
    thread_local std::vector<PendingEvent> events;
    thread_local std::vector<int32_t> maps;
    {
        MutexGuard guard(Mutex_GetLazy(&s_pendingMutex, "NetEventMutex"));
        if (s_pending.empty()) return;
        events.swap(s_pending);
    }
    {
        // Every map of the flush made under one hold of "DsMutex", released
        // before the queue is entered.
        DsLock lock;
        maps.clear();
        for (const PendingEvent& e : events) maps.push_back(g_DsMapPool.Insert(EventMap(e)));
    }
    for (size_t i = 0; i < events.size(); ++i) g_pNetworkPostEvent(maps[i], events[i].buffer);
    events.clear();
}
