// The network built-ins read their arguments in the order the script gives
// them: with two arguments of a wrong kind, the report names the first.
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "NetTestUtil.h"
#include "TestValues.h"

using namespace net_test;

namespace {

struct NetArgumentOrder : NetTest {
    ConsoleCapture consoles;
    void SetUp() override
    {
        NetTest::SetUp();
        if (Function_FindBuiltin("network_create_socket") < 0) EnterBuiltinArea(BUILTIN_AREA_NETWORKING);
        g_ErrorSuppress = false;
    }
};

}  // namespace

TEST_F(NetArgumentOrder, TheFirstBadArgumentIsReported)
{
    RValue made = CallBuiltin("network_create_socket", {testval::Num(SOCKET_UDP)});
    const double socket = RValue_AsReal(&made);
    RValue_Release(&made);
    ASSERT_GE(socket, 0);
    // The socket leads; the two bad arguments are the last ones.
    struct Case {
        const char* name;
        int32_t count, first, second;
    };
    const Case cases[] = {
        {"network_send_udp", 5, 2, 4},
        {"network_send_udp_raw", 5, 2, 4},
        {"network_set_timeout", 3, 1, 2},
    };
    for (const Case& c : cases) {
        const std::string report = ReportedScriptError([&] {
            std::vector<RValue> args;
            args.push_back(testval::Num(socket));
            for (int32_t i = 1; i < c.count; ++i) args.push_back(testval::Num(1));
            args[c.first] = testval::Str("first");
            args[c.second] = testval::Str("second");
            RValue r = CallBuiltin(c.name, std::move(args));
            RValue_Release(&r);
        });
        const std::string expected =
            std::string(c.name) + " argument " + std::to_string(c.first + 1) + " incorrect type (string)";
        EXPECT_NE(report.find(expected), std::string::npos) << report;
        EXPECT_EQ(report.find("argument " + std::to_string(c.second + 1)), std::string::npos) << report;
    }
}
