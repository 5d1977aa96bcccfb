// network_send_raw's options: both the binary and the text bit set is the
// combined-use error whatever other bits come with them (7, or -1 with
// every bit set); any other value past 3 is an invalid options value.
#include <string>

#include "NetBuiltinTest.h"

namespace Ck43Net {

using namespace net_test;

struct Ck43NetSendRawOptions : NetBuiltinTest {
    void SetUp() override
    {
        NetBuiltinTest::SetUp();
        g_ErrorSuppress = false;
    }
};

TEST_F(Ck43NetSendRawOptions, BothKindBitsAreTheCombinedUseErrorBeforeTheRangeIsChecked)
{
    const double socket = Call("network_create_socket", {N(SOCKET_UDP)});
    ASSERT_GE(socket, 0);
    const int32_t buffer = Buffer_Create(4, buffer_fixed, 1);
    constexpr char kCombined[] =
        "network_send_raw() - Invalid combined use of network_send_binary and network_send_text";
    constexpr char kInvalid[] = "network_send_raw() - Invalid 'options' parameter";
    const struct {
        double options;
        const char* report;
    } cases[] = {{3, kCombined}, {7, kCombined}, {-1, kCombined}, {4, kInvalid}, {8, kInvalid}, {-4, kInvalid}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string report =
            ReportedScriptError([&] { Call("network_send_raw", {N(socket), N(buffer), N(4), N(c.options)}); });
        EXPECT_NE(report.find(c.report), std::string::npos) << report;
    }
    Buffer_Free(buffer);
}

}  // namespace Ck43Net
