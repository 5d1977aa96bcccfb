// rectangle_in_rectangle, rectangle_in_circle and rectangle_in_triangle with
// an operand of no number: their tests are written as rejections, every
// comparison with no number is false, and for several operands the answer
// was 2 (partly inside) where the point predicates answer 0.
#include <cmath>
#include <string>
#include <vector>

#include "ObjCheckBoxes.h"
#include "TestValues.h"

using namespace objcheck;
using namespace objtest;
using testval::Num;

namespace {

struct Check25Coll_ShapePredicates : BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({ObjectDef{"asker"}}));
    }
};

}  // namespace

TEST_F(Check25Coll_ShapePredicates, AnOperandOfNoNumberSharesNoPoint)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        double answer;  // with every operand a number
    } cases[] = {
        {"rectangle_in_rectangle", {0, 0, 10, 10, 5, 5, 20, 20}, 2},
        {"rectangle_in_rectangle", {2, 2, 8, 8, 0, 0, 10, 10}, 1},
        {"rectangle_in_circle", {0, 0, 10, 10, 5, 5, 3}, 2},
        {"rectangle_in_circle", {4, 4, 6, 6, 5, 5, 10}, 1},
        {"rectangle_in_triangle", {0, 0, 10, 10, -5, -5, 30, 0, 0, 30}, 1},
        {"rectangle_in_triangle", {0, 0, 10, 10, 2, 2, 8, 2, 2, 8}, 2},
        {"point_in_triangle", {1, 1, 0, 0, 10, 0, 0, 10}, 1},
        {"point_in_circle", {1, 1, 0, 0, 5}, 1},
        {"point_in_rectangle", {1, 1, 0, 0, 5, 5}, 1},
    };
    for (const Case& c : cases) {
        std::vector<RValue> all;
        for (double d : c.args) all.push_back(Num(d));
        EXPECT_EQ(Real(c.name, all), c.answer) << c.name;
        for (size_t i = 0; i < c.args.size(); ++i) {
            SCOPED_TRACE(testing::Message() << c.name << ", operand " << i + 1 << " no number");
            std::vector<RValue> args;
            for (size_t k = 0; k < c.args.size(); ++k) args.push_back(Num(k == i ? std::nan("") : c.args[k]));
            EXPECT_EQ(Real(c.name, args), 0.0);
        }
    }
}
