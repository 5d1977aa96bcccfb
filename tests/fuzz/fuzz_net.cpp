// Fuzz target: the readers of network bytes. The first input byte picks the
// reader (packet framing on a stream or a datagram socket, web-socket frames
// on an accepted connection, the HTTP upgrade request, reliable datagrams,
// the live-wallpaper link's packets);
// the rest is fed to it in two reads cut where the second byte says.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "net/Net_Rely.h"
#include "net/Net_Server.h"
#include "net/Net_Socket.h"
#include "net/Net_Table.h"
#include "net/Net_Wallpaper.h"
#include "platform/Console.h"

namespace {

struct FuzzNetQuiet : tagIConsole {
    void Output(const char*, ...) override {}
};

void FuzzNet_Discard(int32_t map, int32_t buffer)
{
    DsMap_DestroyIndex(map);
    if (buffer >= 0) Buffer_Free(buffer);
}

void FuzzNet_Framing(zbSocket& s, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    for (const std::vector<uint8_t>* read : {&a, &b}) {
        const uint8_t* cursor = read->data();
        const uint8_t* end = cursor + read->size();
        const uint8_t* packet = nullptr;
        int32_t size = 0;
        for (int guard = 0; guard < 100000 && s.UnpackTXE(cursor, end, packet, size); ++guard)
            s.DeliverData(size, packet, 0);
    }
}

void FuzzNet_WebSocket(zbSocket& s, std::vector<uint8_t>& a, std::vector<uint8_t>& b)
{
    for (std::vector<uint8_t>* read : {&a, &b}) {
        const uint8_t* cursor = read->data();
        const uint8_t* end = cursor + read->size();
        const uint8_t* message = nullptr;
        int32_t length = 0;
        bool isText = false;
        for (int guard = 0; guard < 100000 && !s.m_broken && s.NextWebSocketMessage(cursor, end, message, length, isText);
             ++guard)
            s.DeliverData(length, message, isText ? 2 : 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzNetQuiet quiet;
    g_pErrorConsole = &quiet;
    g_pReleaseConsole = &quiet;
    g_pDebugConsole = &quiet;
    g_pNetworkPostEvent = FuzzNet_Discard;
    if (size < 2) return 0;
    const uint8_t kind = data[0] % 6;
    const size_t cut = 2 + (size > 2 ? data[1] % (size - 1) : 0);
    // Exact copies of the input, so that a read past either end is caught.
    std::vector<uint8_t> a(data + 2, data + (cut < size ? cut : size));
    std::vector<uint8_t> b(data + (cut < size ? cut : size), data + size);
    switch (kind) {
    case 0: {
        zbSocket s(SOCKET_TCP);
        FuzzNet_Framing(s, a, b);
        break;
    }
    case 1: {
        zbSocket s(SOCKET_UDP);
        FuzzNet_Framing(s, a, b);
        break;
    }
    case 2: {
        zbSocket s(SOCKET_WS);
        s.m_state = CONN_CONNECTED;
        FuzzNet_WebSocket(s, a, b);
        break;
    }
    case 3: {
        zbServer server(true);
        zbSocket* client = new zbSocket(SOCKET_WS);
        client->m_owner = &server;
        client->m_state = CONN_WS_UPGRADE;
        std::vector<uint8_t> all = a;
        all.insert(all.end(), b.begin(), b.end());
        server.UpgradeWebSocket(client, all.data(), static_cast<int32_t>(all.size()));
        delete client;
        break;
    }
    case 5: {
        NetworkManager link;
        NetworkManager_Receive(&link, a.data(), a.size());
        NetworkManager_Receive(&link, b.data(), b.size());
        break;
    }
    default: {
        zbSocket s(SOCKET_UDP);
        s.m_reliable = true;
        for (std::vector<uint8_t>* d : {&a, &b}) {
            const uint8_t* payload = Rely_Receive(&s, d->data(), static_cast<int32_t>(d->size()), "127.0.0.1", 9);
            (void)payload;
        }
        Rely_Reset();
        break;
    }
    }
    Network_FlushEvents();
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzTarget_Seeds()
{
    auto le = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    std::vector<std::vector<uint8_t>> seeds;
    // Two framed packets, cut inside the second.
    std::vector<uint8_t> framing{0, 10};
    for (int p = 0; p < 2; ++p) {
        le(framing, kNetPacketMagic);
        le(framing, 12);
        le(framing, 3);
        framing.insert(framing.end(), {'a', 'b', 'c'});
    }
    seeds.push_back(framing);
    std::vector<uint8_t> datagram = framing;
    datagram[0] = 1;
    seeds.push_back(datagram);
    // A masked text frame in two fragments, then a ping.
    seeds.push_back({2, 5, 0x01, 0x82, 1, 2, 3, 4, 'h' ^ 1, 'i' ^ 2, 0x80, 0x81, 1, 2, 3, 4, '!' ^ 1, 0x89, 0x80, 0, 0,
                     0, 0});
    const std::string request = "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
    std::vector<uint8_t> upgrade{3, 0};
    upgrade.insert(upgrade.end(), request.begin(), request.end());
    seeds.push_back(upgrade);
    // A whole reliable datagram with its checksum.
    std::vector<uint8_t> rely{4, 16};
    le(rely, 0);
    rely.insert(rely.end(), {1, 0, 0, 0});
    le(rely, 1);
    rely.insert(rely.end(), {'x', 'y'});
    const uint32_t crc = Crc32_Compute(rely.data() + 6, static_cast<int64_t>(rely.size() - 6));
    for (int i = 0; i < 4; ++i) rely[2 + i] = static_cast<uint8_t>(crc >> (8 * i));
    seeds.push_back(rely);
    // Two wallpaper-link packets, cut inside the second.
    std::vector<uint8_t> link{5, 12};
    for (const char* text : {R"({"type": "config_update", "value": {"a": 1}})", R"({"type": "config_reset"})"}) {
        const std::string json = text;
        le(link, static_cast<uint32_t>(json.size()));
        link.insert(link.end(), json.begin(), json.end());
    }
    seeds.push_back(link);
    return seeds;
}
