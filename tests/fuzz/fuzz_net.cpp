// Fuzz target: the readers of network bytes. The first input byte picks the
// reader (packet framing on a stream or a datagram socket, web-socket frames
// on an accepted connection, the HTTP upgrade request, reliable datagrams,
// the live-wallpaper link's packets, our web-socket client's frame reader
// and its reading of the upgrade answer, a server's whole stream from the
// login reply or the upgrade request on, the client's side of the
// handshake, the link's packets applied to a configuration); the rest is
// fed to it in two reads cut where the second byte says.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/GC.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "library/Json.h"
#include "net/Net_Socket.h"
#include "net/Net_Table.h"
#include "net/Net_Wallpaper.h"
#include "platform/Console.h"
#include "sys/websocket/SysWebSocket.h"

namespace {

struct FuzzNetQuiet : tagIConsole {
    void Output(const char*, ...) override {}
};

void FuzzNet_NoConfigEvent() {}

// A configuration of every kind a setting may hold, in a section and out of
// one, for the link's updates and resets to change.
void FuzzNet_SetConfig()
{
    static const char kDefinition[] =
        R"([{"type": "section", "name": "colours", "children": [{"name": "red", "value": 1},)"
        R"( {"type": "section", "name": "deep", "children": [{"name": "on", "value": true}]}]},)"
        R"( {"name": "speed", "value": 0.5}, {"name": "title", "value": "sky"}])";
    RValue definition;
    RValue_InitUndefined(&definition);
    if (JSON_TextToRValue(&definition, kDefinition)) Wallpaper_SetConfig(&definition);
    RValue_Release(&definition);
}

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

// The client's frame reader, fed the two reads; every item it cuts is taken.
void FuzzNet_ClientFrames(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    WebSocketFrameReader reader;
    WebSocketFrame frame;
    for (const std::vector<uint8_t>* read : {&a, &b}) {
        WebSocketFrames_Append(reader, read->data(), read->size());
        for (int guard = 0; guard < 100000; ++guard) {
            const WebSocketFrameKind kind = WebSocketFrames_Next(reader, 1, frame);
            if (kind == WSFRAME_NEED_MORE) break;
            if (kind == WSFRAME_FAILED || kind == WSFRAME_CLOSE) return;
        }
    }
}

// A server's accepted connection from its first byte: the login reply (or
// the upgrade request, then the login inside web-socket messages), then
// packets, cut and handled as a server's stream pass does.
void FuzzNet_ServerStream(int32_t kind, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    zbServer server(false);
    server.m_kind = kind;
    zbSocket client(kind);
    client.m_owner = &server;
    client.m_state = kind == SOCKET_WS ? CONN_WS_UPGRADE : CONN_LOGIN;
    for (const std::vector<uint8_t>* read : {&a, &b}) {
        const uint8_t* cursor = read->data();
        const uint8_t* end = cursor + read->size();
        auto live = [&] { return !client.m_broken && client.m_state != CONN_CLOSED; };
        if (kind != SOCKET_WS) {
            const uint8_t* packet = nullptr;
            int32_t n = 0;
            for (int guard = 0; guard < 100000 && live() && client.UnpackTXE(cursor, end, packet, n); ++guard)
                server.ProcessPacket(&client, packet, n, 0);
            continue;
        }
        const uint8_t* message = nullptr;
        int32_t length = 0;
        bool isText = false;
        for (int guard = 0; guard < 100000 && live() && client.NextWebSocketMessage(cursor, end, message, length, isText);
             ++guard) {
            const uint8_t* c = message;
            const uint8_t* e = message + length;
            const uint8_t* packet = nullptr;
            int32_t n = 0;
            for (int inner = 0; inner < 100000 && live() && client.UnpackTXE(c, e, packet, n); ++inner)
                server.ProcessPacket(&client, packet, n, isText ? 2 : 1);
        }
    }
}

// The client's side of the handshake reading what a server wrote into a
// local stream, then the server's end of it closing.
void FuzzNet_ClientHandshake(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends) != 0) return;
    zbSocket client(SOCKET_TCP);
    client.m_handle = ends[0];
    client.m_handshakeWanted = true;
    for (const std::vector<uint8_t>* read : {&a, &b}) {
        if (!read->empty()) (void)!write(ends[1], read->data(), read->size());
        for (int step = 0; step < 4 && client.ProcessTXEHandshake() == 1; ++step) {
        }
    }
    shutdown(ends[1], SHUT_WR);
    for (int step = 0; step < 4 && client.ProcessTXEHandshake() == 1; ++step) {
    }
    close(ends[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzNetQuiet quiet;
    g_pErrorConsole = &quiet;
    g_pReleaseConsole = &quiet;
    g_pDebugConsole = &quiet;
    g_pNetworkPostEvent = FuzzNet_Discard;
    g_pWallpaperConfigEvent = FuzzNet_NoConfigEvent;
    // The structs the link's JSON reader and the configuration make need the
    // collector's roots.
    static const bool rooted = [] {
        if (g_pGCRootContainer == nullptr) GC_CreateGlobalRoots(0, false);
        return true;
    }();
    (void)rooted;
    if (size < 2) return 0;
    const uint8_t kind = data[0] % 12;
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
    case 6: FuzzNet_ClientFrames(a, b); break;
    case 7: {
        std::string head(a.begin(), a.end());
        head.append(b.begin(), b.end());
        (void)WebSocket_ReadAnswerHead(head, 65536);
        break;
    }
    case 8: FuzzNet_ServerStream(SOCKET_TCP, a, b); break;
    case 9: FuzzNet_ServerStream(SOCKET_WS, a, b); break;
    case 10: FuzzNet_ClientHandshake(a, b); break;
    case 11: {
        FuzzNet_SetConfig();
        NetworkManager link;
        NetworkManager_Receive(&link, a.data(), a.size());
        NetworkManager_Receive(&link, b.data(), b.size());
        Wallpaper_Clear();
        break;
    }
    default: {
        zbSocket s(SOCKET_UDP);
        s.m_reliable = true;
        // Three datagrams waiting for their acknowledgement (numbers 1..3)
        // from the peer the input comes from; each read is taken as it is
        // and again with its checksum made right, so that a mutation reaches
        // the types, the ring of numbers and the acknowledgement lists.
        for (int i = 0; i < 3; ++i) Rely_Send(s.m_id, "127.0.0.1", 9, data, 1);
        for (std::vector<uint8_t>* d : {&a, &b}) {
            const uint8_t* payload = Rely_Receive(&s, d->data(), static_cast<int32_t>(d->size()), "127.0.0.1", 9);
            (void)payload;
            if (d->size() < 4) continue;
            std::vector<uint8_t> sound = *d;
            Net_PutWord(sound.data(), Crc32_Compute(sound.data() + 4, static_cast<int64_t>(sound.size() - 4)));
            payload = Rely_Receive(&s, sound.data(), static_cast<int32_t>(sound.size()), "127.0.0.1", 9);
            (void)payload;
        }
        Rely_Reset();
        break;
    }
    }
    Network_FlushEvents();
    // The structs the link's JSON reader made are garbage now: the
    // collector takes them, as the runner's frames would.
    GC_Collect();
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
    // Reliable datagrams with their checksums, one a read: the second
    // byte is the first one's length, so that each arrives whole.
    auto relyDatagram = [&](uint8_t type, uint32_t sequence, const std::vector<uint8_t>& body) {
        std::vector<uint8_t> d;
        le(d, 0);
        d.insert(d.end(), {type, 0, 0, 0});
        le(d, sequence);
        d.insert(d.end(), body.begin(), body.end());
        const uint32_t crc = Crc32_Compute(d.data() + 4, static_cast<int64_t>(d.size() - 4));
        for (int i = 0; i < 4; ++i) d[i] = static_cast<uint8_t>(crc >> (8 * i));
        return d;
    };
    auto relyPair = [&](const std::vector<uint8_t>& first, const std::vector<uint8_t>& second) {
        std::vector<uint8_t> seed{4, static_cast<uint8_t>(first.size())};
        seed.insert(seed.end(), first.begin(), first.end());
        seed.insert(seed.end(), second.begin(), second.end());
        seeds.push_back(seed);
    };
    // Data, then the same data again (a duplicate).
    const std::vector<uint8_t> relyData = relyDatagram(1, 7, {'x', 'y'});
    relyPair(relyData, relyData);
    // An acknowledgement of two of the three datagrams sent and of one never
    // sent, then a plain datagram.
    std::vector<uint8_t> acked;
    for (uint32_t n : {1u, 3u, 99u}) le(acked, n);
    relyPair(relyDatagram(2, 8, acked), relyDatagram(0, 0, {'p'}));
    // An unknown type, then data whose number a ring starts with (0).
    relyPair(relyDatagram(7, 9, {}), relyDatagram(1, 0, {}));
    // Two wallpaper-link packets, cut inside the second.
    std::vector<uint8_t> link{5, 12};
    for (const char* text : {R"({"type": "config_update", "value": {"a": 1}})", R"({"type": "config_reset"})"}) {
        const std::string json = text;
        le(link, static_cast<uint32_t>(json.size()));
        link.insert(link.end(), json.begin(), json.end());
    }
    seeds.push_back(link);
    // Packets changing a configuration: an update of every kind, in a
    // section and in one the configuration lacks, the host's connected with
    // values, a reset, and values no setting may hold.
    std::vector<uint8_t> config{11, 0};
    for (const char* text :
         {R"({"type": "config_update", "value": {"colours": {"red": 0.25, "deep": {"on": false}}, "title": "sea"}})",
          R"({"type": "config_update", "value": {"missing": {"a": 1}, "speed": 2}})",
          R"({"type": "connected", "value": {"speed": 4, "colours": 3}})", R"({"type": "config_reset"})",
          R"({"type": "config_update", "value": {"speed": [1, [2]], "title": null}})",
          R"({"type": "config_update", "value": 5})"}) {
        const std::string json = text;
        le(config, static_cast<uint32_t>(json.size()));
        config.insert(config.end(), json.begin(), json.end());
    }
    config[1] = 100;
    seeds.push_back(config);
    // The frames a server of ours writes: a text message, a binary one of
    // 200 bytes (the 4-byte header), then a ping and a Close.
    std::vector<uint8_t> frames{6, 9};
    auto frame = [&](const std::vector<uint8_t>& payload, bool isText) {
        int32_t capacity = 0;
        WebSocketFrame_Write(nullptr, capacity, payload.data(), static_cast<int32_t>(payload.size()), isText);
        std::vector<uint8_t> out(static_cast<size_t>(capacity));
        WebSocketFrame_Write(out.data(), capacity, payload.data(), static_cast<int32_t>(payload.size()), isText);
        frames.insert(frames.end(), out.begin(), out.end());
    };
    frame({'h', 'e', 'l', 'l', 'o'}, true);
    frame(std::vector<uint8_t>(200, 7), false);
    frames.insert(frames.end(), {0x89, 2, 'p', '!', kWebSocketFinClose, 2, 0x03, 0xE8});
    seeds.push_back(frames);
    // The answers to an upgrade request: ours, and a refusal with a body.
    for (const std::string& answer :
         {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          "Sec-WebSocket-Accept: " + WebSocket_AcceptValue("dGhlIHNhbXBsZSBub25jZQ=="),
          std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 12\r\nTransfer-Encoding: chunked")}) {
        std::vector<uint8_t> head{7, 20};
        head.insert(head.end(), answer.begin(), answer.end());
        seeds.push_back(head);
    }
    // A login reply and two framed packets, to a TCP server.
    std::vector<uint8_t> login;
    le(login, kClientSignature1);
    le(login, kClientSignature2);
    le(login, 16);
    le(login, 0);
    std::vector<uint8_t> stream{8, 20};
    stream.insert(stream.end(), login.begin(), login.end());
    stream.insert(stream.end(), framing.begin() + 2, framing.end());
    seeds.push_back(stream);
    // The same through a web-socket server: the upgrade request, the login
    // reply and the packets in masked binary messages (a zero key), a Close.
    std::vector<uint8_t> wsStream{9, 40};
    wsStream.insert(wsStream.end(), request.begin(), request.end());
    for (const std::vector<uint8_t>* body : {&login, &framing}) {
        const size_t skip = body == &framing ? 2 : 0;
        wsStream.insert(wsStream.end(), {0x82, static_cast<uint8_t>(0x80 | (body->size() - skip)), 0, 0, 0, 0});
        wsStream.insert(wsStream.end(), body->begin() + static_cast<long>(skip), body->end());
    }
    wsStream.insert(wsStream.end(), {kWebSocketFinClose, 0x82, 0, 0, 0, 0, 0x03, 0xE8});
    seeds.push_back(wsStream);
    // The greeting and the answer a server of ours sends, to our client.
    std::vector<uint8_t> handshake{10, 20};
    handshake.insert(handshake.end(), kNetGreeting, kNetGreeting + kNetGreetingSize);
    le(handshake, kServerSignature1);
    le(handshake, kServerSignature2);
    le(handshake, 12);
    seeds.push_back(handshake);
    return seeds;
}
