// network_send_broadcast: its fourth argument (the size) is read, a buffer
// that is gone is reported, an index without an entry does nothing, and a
// broadcast answers the size or a negative code.
#include "ConsoleCapture.h"
#include "NetBuiltinTest.h"

using namespace net_test;

namespace {

struct BroadcastTest : NetBuiltinTest {
};

TEST_F(BroadcastTest, GoneBuffersAreReportedAndMissingSocketsDoNothing)
{
    const int32_t udp = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_UDP)}));
    const int32_t gone = Buffer_Create(8, buffer_fixed, 1);
    Buffer_Free(gone);
    {
        ConsoleCapture console;
        EXPECT_EQ(Call("network_send_broadcast", {N(udp), N(9), N(gone), N(8)}), -1);
        EXPECT_NE(console.release.m_text.find("Illegal Buffer ID"), std::string::npos) << console.release.m_text;
        g_ErrorAbortRequested = false;
    }
    const int32_t buffer = Buffer_Create(8, buffer_fixed, 1);
    Buffer_WriteBytesByIndex(buffer, reinterpret_cast<const uint8_t*>("abc"), 3);
    for (int32_t index : {-1, 1024, udp + 1}) {
        SCOPED_TRACE(index);
        ConsoleCapture console;
        EXPECT_EQ(Call("network_send_broadcast", {N(index), N(9), N(buffer), N(3)}), -1);
        EXPECT_EQ(console.release.m_text, "");
    }
    // Whether the machine has a broadcast route or not, the answer is the
    // size sent (never more than the buffer holds) or a send failure.
    const double r = Call("network_send_broadcast", {N(udp), N(9), N(buffer), N(100)});
    EXPECT_TRUE(r == 3 || r == -2 || r == -3) << r;
    Buffer_Free(buffer);
}

}  // namespace
