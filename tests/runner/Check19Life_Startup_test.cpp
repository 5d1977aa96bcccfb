// The instance ids of a game as it starts from a damaged header.
#include <gtest/gtest.h>

#include <string>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"

namespace {

// A header whose last instance id is the largest id there is: the first
// instance made at run time counted on past it (a signed overflow, a
// negative id in a release build). The counter starts where a file's ids do
// instead, and the header's number is reported.
struct Check19LifeLastId : runnerroom::RunnerRoomGameTest {
    Check19LifeLastId()
    {
        PackObjectType t;
        t.name = "obj_a19l_made";
        objects.push_back(t);
    }
    void AdjustGame(PackGame& g) override { g.header.lastInstanceId = 2147483647u; }
};

}  // namespace

TEST_F(Check19LifeLastId, TheLargestLastIdLeavesIdsForNewInstances)
{
    Step(1);
    RValue made = CallBuiltin("instance_create_depth", {testval::Num(0), testval::Num(0), testval::Num(0), testval::Num(0)});
    const double id = RValue_AsReal(&made);
    RValue_Release(&made);
    EXPECT_GT(id, 100000);
    EXPECT_NE(std::string(consoles.error.Text()).find("last instance id 2147483647"), std::string::npos)
        << consoles.error.Text();
}
