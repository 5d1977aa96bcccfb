// The cross-origin setting of web builds has no meaning here: whatever a
// game sets, the getter gives an empty string and nothing is raised.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "HttpEventsTest.h"

using namespace services_test;

namespace Ck45HttpCrossOrigin {

void Ck45CrossOriginIgnore(CRoom*, int32_t, int32_t) {}

struct Ck45HttpCrossOrigin : HttpEventsTest<Ck45CrossOriginIgnore> {};

TEST_F(Ck45HttpCrossOrigin, AnyValueSetLeavesTheGetterAnEmptyString)
{
    const std::vector<V> values = {V("use-credentials"), V("anonymous"), V(""), V(NAN), V(INFINITY), V(-1.0),
                                   V(4294967297.0), V()};
    for (const V& value : values) {
        SCOPED_TRACE(value.Kind());
        const V set = Call("http_set_request_crossorigin", {value});
        EXPECT_TRUE(set.IsUndefined());
        const V got = Call("http_get_request_crossorigin");
        ASSERT_EQ(got.Kind(), VALUE_STRING);
        EXPECT_EQ(got.Text(), "");
    }
}

}  // namespace Ck45HttpCrossOrigin
