// os_is_network_connected given an attempt_connection that is no number at
// all: an unsupported value, reported, not the attempt 0 it was read as.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ServicesTestUtil.h"

using namespace services_test;

namespace Ck47OsbNetwork {

struct Ck47OsbNetworkArgs : ServicesTest {};

TEST_F(Ck47OsbNetworkArgs, NotANumberIsAnUnsupportedAttempt)
{
    const std::string unsupported = "os_is_network_connected called with unsupported attempt_connection parameter (";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(ReportOf([&] { Call("os_is_network_connected", {V(nan)}); }), unsupported + "-2147483648)\n");
    EXPECT_EQ(ReportOf([&] { Call("os_is_network_connected", {V(-nan)}); }), unsupported + "-2147483648)\n");
    g_ErrorSuppress = true;
    V answer = Call("os_is_network_connected", {V(nan)});
    g_ErrorSuppress = false;
    EXPECT_EQ(answer.Kind(), VALUE_BOOL);
    EXPECT_EQ(answer.v.val, 0);
    // The supported attempts and a fraction of one still ask the system.
    for (double attempt : {0.0, 1.0, 3.0, 2.5}) {
        EXPECT_EQ(ReportOf([&] { Call("os_is_network_connected", {V(attempt)}); }), "") << attempt;
    }
    EXPECT_EQ(ReportOf([&] { Call("os_is_network_connected", {V(4)}); }), unsupported + "4)\n");
}

}  // namespace Ck47OsbNetwork
