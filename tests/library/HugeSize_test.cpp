// Sizes and counts from game code whose result no value can hold are refused
// with a report before anything is allocated; the calls run under an
// address-space cap so that a wrong multi-gigabyte request fails instead of
// being served.
#include <string>

#include "DsTestUtil.h"
#include "HugeSizeCap.h"

using namespace ds_test;

namespace {

struct HugeSizeTest : DsTest {
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("string_repeat") < 0) EnterBuiltinArea(BUILTIN_AREA_MATH);
    }
};

// A string's length is an int32: a repeat past 2^31 - 1 bytes cannot be made.
TEST_F(HugeSizeTest, StringRepeatRefusesResultsNoStringCanHold)
{
    struct Case {
        const char* text;
        double count;
        bool refused;
    };
    const Case cases[] = {
        {"abcd", 1e9, true},            // 4 GB
        {"ab", 1073741824.0, true},     // exactly 2^31 bytes
        {"xyz", 2147483647.0, true},    // the largest count
        {"ab", 4294967299.0, true},     // past an int32: too many, not a wrapped count of 3
        {"ab", -1, false},
        {"", 2147483647.0, false},      // empty, however often
    };
    HugeSizeCap cap;
    ASSERT_TRUE(cap.Active());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " x " + std::to_string(c.count));
        std::string text = "<unset>";
        const std::string report = ReportOf([&] { text = Call("string_repeat", {V(c.text), V(c.count)}).Text(); });
        if (c.refused) {
            EXPECT_NE(report.find("string_repeat: "), std::string::npos) << report;
        } else {
            EXPECT_EQ(report, "");
            EXPECT_EQ(text, "");
        }
    }
}

}  // namespace
