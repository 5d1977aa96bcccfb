// The socket table's operations and the network step.
#include "net/Net_Table.h"

#include "library/Buffer_Manager.h"
#include "net/Net_Slots.h"
#include "net/Net_Socket.h"

IBuffer* Network_SendBuffer(int32_t buffer, int32_t& size)
{
    IBuffer* b = Buffer_Get(buffer);
    if (b == nullptr) return nullptr;
    if (size > b->UsedSize()) size = b->UsedSize();
    if (size < 0) size = 0;
    return b;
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

void Network_FreeAllSockets()
{
    for (int32_t i = 0; i < kSocketTableSize; ++i) Network_DestroySocket(i);
    Network_ResetSlots();
    // The sequence counter goes on: a peer that outlives this game still
    // holds the numbers it sent as received, and would drop a follow-on
    // game's datagrams numbered from 1 again as duplicates.
    Rely_Forget(-1);
}

void Network_Update()
{
    {
        const bool changed = Network_RefreshInterfaces();
        SocketLock lock;
        NetworkStepEvents stepEvents;
        // The end is read again each turn: an entry taken on the way is polled too.
        for (int32_t i = 0; i < Network_TableEnd(); ++i) {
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
                    // The peer announced more than any packet may hold: what
                    // it sends after is out of step, on a web socket as well.
                    s->DestroyWebSocketClient();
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
        // Cut short: no more than the header went out. An empty payload's
        // datagram is the header alone, sent whole (and delivered).
        if (r <= kRelyHeaderSize && size > 0) return -4;
        return r - kRelyHeaderSize;
    }
    zbSocket* s = Network_EntrySocket(index);
    if (s == nullptr) return -1;
    return s->SendPacketTo(host, port, b->Data(), size, withHeader);
}
