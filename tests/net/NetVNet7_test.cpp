// The socket built-ins called through the table with an argument whose
// conversion runs game code (a struct's valueOf or toString) that destroys
// the socket or deletes the buffer the call found before it: the call then
// answers as for a missing one and touches neither.
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "NativeMember.h"
#include "NetBuiltinTest.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"

using namespace net_test;

namespace {

int32_t g_VNet7Socket = -1;  // the socket the conversions below destroy
int32_t g_VNet7Buffer = -1;  // the buffer the conversions below delete

void VNet7_DestroyAll()
{
    if (g_VNet7Socket >= 0) Network_DestroySocket(g_VNet7Socket);
    if (g_VNet7Buffer >= 0) Buffer_Free(g_VNet7Buffer);
    g_VNet7Socket = g_VNet7Buffer = -1;
}

void F_VNet7ValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    VNet7_DestroyAll();
    RValue_SetReal(&r, 1);
}

void F_VNet7ToString(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    VNet7_DestroyAll();
    RValue_Release(&r);
    RValue_InitString(&r, "127.0.0.1");
}

// A struct converting to 1 or to a loopback address, destroying on the way.
RValue VNet7_Destroyer()
{
    RValue v;
    ZBObjectBase* o = RValue_SetNewStruct(&v);
    TestStruct_PutNative(o, "valueOf", F_VNet7ValueOf);
    TestStruct_PutNative(o, "toString", F_VNet7ToString);
    return v;
}

struct NetVNet7 : NetBuiltinTest {};

}  // namespace

TEST_F(NetVNet7, ASocketOrBufferGoneDuringTheArgumentsIsNotUsed)
{
    constexpr int32_t kDestroyer = -1000;  // the argument that destroys
    constexpr int32_t kSocket = -1001;     // the socket's place
    constexpr int32_t kBuffer = -1002;     // the buffer's place
    constexpr int32_t kAddress = -1003;    // a loopback address
    struct Case {
        const char* name;
        int32_t type;
        std::vector<int32_t> args;
        bool socketToo;      // the conversion destroys the socket as well as the buffer
        double answer;
        const char* report;  // the report expected, or none
    };
    const Case cases[] = {
        {"network_set_timeout", SOCKET_UDP, {kSocket, kDestroyer, 100}, true, 0, nullptr},
        {"network_set_timeout", SOCKET_UDP, {kSocket, 100, kDestroyer}, true, 0, nullptr},
        {"network_send_packet", SOCKET_UDP, {kSocket, kBuffer, kDestroyer}, true, -1, nullptr},
        {"network_send_raw", SOCKET_UDP, {kSocket, kBuffer, kDestroyer}, true, -1, nullptr},
        {"network_send_broadcast", SOCKET_UDP, {kSocket, kDestroyer, kBuffer, 4}, true, -1, nullptr},
        // A port's conversion deleting only the buffer found before it.
        {"network_send_broadcast", SOCKET_UDP, {kSocket, kDestroyer, kBuffer, 4}, false, -1, "Illegal Buffer ID"},
        {"network_connect_raw", SOCKET_TCP, {kSocket, kDestroyer, 1}, true, -1, nullptr},
        {"network_connect", SOCKET_TCP, {kSocket, kAddress, kDestroyer}, true, -1, nullptr},
        {"network_connect_async", SOCKET_TCP, {kSocket, kDestroyer, 1}, true, -1, nullptr},
        {"network_set_config", SOCKET_WS, {5, kSocket, kDestroyer}, true, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t socket = static_cast<int32_t>(Call("network_create_socket", {N(c.type)}));
        ASSERT_GE(socket, 0);
        const int32_t buffer = Buffer_Create(8, buffer_fixed, 1);
        Buffer_WriteBytesByIndex(buffer, reinterpret_cast<const uint8_t*>("abcd"), 4);
        g_VNet7Socket = c.socketToo ? socket : -1;
        g_VNet7Buffer = buffer;
        std::vector<RValue> args;
        for (int32_t a : c.args) {
            if (a == kDestroyer) args.push_back(VNet7_Destroyer());
            else if (a == kSocket) args.push_back(N(socket));
            else if (a == kBuffer) args.push_back(N(buffer));
            else if (a == kAddress) args.push_back(S("127.0.0.1"));
            else args.push_back(N(a));
        }
        ConsoleCapture console;
        EXPECT_EQ(Call(c.name, std::move(args)), c.answer);
        EXPECT_EQ(g_VNet7Buffer, -1) << "the argument was not converted";
        if (c.report) EXPECT_NE(console.release.m_text.find(c.report), std::string::npos) << console.release.m_text;
        else EXPECT_EQ(console.release.m_text.find("Illegal Buffer ID"), std::string::npos) << console.release.m_text;
        g_ErrorAbortRequested = false;
        VNet7_DestroyAll();
        if (!c.socketToo) Network_DestroySocket(socket);
    }
    // network_create_socket_ext: the port's conversion destroys the socket
    // just made (the lowest free entry, taken again).
    const int32_t next = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_UDP)}));
    Network_DestroySocket(next);
    g_VNet7Socket = next;
    EXPECT_EQ(Call("network_create_socket_ext", {N(SOCKET_UDP), VNet7_Destroyer()}), -1);
    EXPECT_EQ(g_VNet7Socket, -1);
    EXPECT_FALSE(g_SocketTable[next].inUse);
    g_ErrorAbortRequested = false;
}
