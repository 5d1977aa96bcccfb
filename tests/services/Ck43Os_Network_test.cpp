// os_is_network_connected given an attempt_connection no int32 holds: an
// unsupported value, reported, never the value its low 32 bits name.
#include <gtest/gtest.h>

#include "ServicesTestUtil.h"

using namespace services_test;

namespace Ck43OsNetwork {

struct Ck43OsNetworkArgs : ServicesTest {};

TEST_F(Ck43OsNetworkArgs, AttemptsPastTwoToThe32AreUnsupported)
{
    const struct {
        double attempt;
        const char* shown;
    } cases[] = {{4294967296.0 + 1, "2147483647"}, {4294967296.0, "2147483647"}, {-4294967296.0 + 2, "-2147483648"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ReportOf([&] { Call("os_is_network_connected", {V(c.attempt)}); }),
                  std::string("os_is_network_connected called with unsupported attempt_connection parameter (") +
                      c.shown + ")\n")
            << c.attempt;
    }
}

}  // namespace Ck43OsNetwork
