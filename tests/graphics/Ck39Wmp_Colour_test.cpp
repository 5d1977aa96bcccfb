// The colour built-ins given what game code may pass at the edges: parts that
// are no number, infinite or out of their range, and merge amounts outside 0..1.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Builtins.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"

namespace Ck39WmpColour {

using testval::Num;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class Ck39WmpColour : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (Function_FindBuiltin("merge_colour") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
    }
    static double Call(const char* name, const std::vector<double>& args)
    {
        std::vector<RValue> values;
        for (double a : args) values.push_back(Num(a));
        RValue r = CallBuiltin(name, std::move(values));
        const double v = r.val;
        RValue_Release(&r);
        return v;
    }
};

TEST_F(Ck39WmpColour, PartsAtTheEdgesGiveColoursInRange)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    };
    const Case cases[] = {
        {"make_colour_hsv", {kNaN, kNaN, kNaN}, 0},           // no number: 0
        {"make_colour_hsv", {0, 0, kInf}, 16777215},          // held at 255
        {"make_colour_hsv", {-kInf, kInf, 255}, 255},         // hue 0, full saturation: red
        {"make_colour_hsv", {85, 255, -1e300}, 0},            // value below 0: black
        {"make_colour_hsv", {170, 255, 255}, 0xFF0000},       // blue
        {"colour_get_hue", {0xFF00FF}, 212.5},                // magenta: 300 degrees
        {"colour_get_hue", {0xFF0000}, 170},                  // blue: 240 degrees
        {"colour_get_saturation", {0}, 0},
        {"colour_get_value", {0}, 0},
        {"merge_colour", {0, 255, 2}, 254},                   // 510 keeps its low 8 bits
        {"merge_colour", {0, 255, -1}, 1},                    // -255 likewise
        {"merge_colour", {0x0000FF, 0xFF0000, 0.5}, 8388736}, // 127.5 to even: 128
        {"merge_colour", {0x102030, 0x102030, 0.75}, 0x102030},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Call(c.name, c.args), c.expected) << c.name << " " << c.args[0];
    // An amount that is no number or infinite still gives a colour of three bytes.
    for (double amount : {kNaN, kInf, -kInf, 1e30}) {
        const double v = Call("merge_colour", {0x123456, 0xFEDCBA, amount});
        EXPECT_GE(v, 0) << amount;
        EXPECT_LE(v, 16777215) << amount;
    }
}

}  // namespace Ck39WmpColour
