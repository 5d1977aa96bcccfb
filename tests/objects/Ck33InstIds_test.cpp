// The ids of instances made at run time in a game whose header names a last
// instance id below the instance ids (a damaged file) and whose rooms place
// none: the new instances still take ids of the instance range, so that
// the built-ins given one of them act on that instance alone, not on every
// instance of the object whose index the id would read as. And past the
// largest id the count starts again below, passing over the ids live
// instances hold, instead of overflowing into negative ids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "EventRowLink.h"
#include "TestValues.h"
#include "objects/Event_Kinds.h"
#include "runner/Run_Main.h"

namespace {

using testval::Num;

void Ck33InstIdsEvent(CInstance*, CInstance*) {}

constexpr EventRowKind kCk33InstIdsEvents[] = {{EVENT_CREATE, 0}, {EVENT_DESTROY, 0}};
constexpr const char* kCk33InstIdsObjects[] = {"obj_ck33_first", "obj_ck33_second"};

std::vector<std::string>& Ck33InstIdsRows()
{
    static std::vector<std::string> names = EventRows_Names(kCk33InstIdsObjects, kCk33InstIdsEvents);
    return names;
}

struct Ck33InstIdsCase {
    uint32_t lastId;
    double firstMade;  // the id of the first instance made at run time
    bool reported;
};

struct Ck33InstIdsGame : RunnerEventGameTest {
    // Starts the game with that last instance id and a room placing those ids.
    void StartGame(uint32_t lastId, const std::vector<int32_t>& placed)
    {
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck33ids"));
        PackGame g = EventGame_Make("Ids", 320, 240, 1, Ck33InstIdsRows());
        EventGame_AddObjects(g, kCk33InstIdsObjects, kCk33InstIdsEvents);
        g.header.lastInstanceId = lastId;
        std::vector<PackRoomInstance> instances;
        for (const int32_t id : placed) instances.push_back({40, 40, 1, id});
        g.rooms = {EventGame_Room("ck33_ids", 320, 240, instances)};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Ck33InstIdsRows, Ck33InstIdsEvent>));
        ASSERT_NO_FATAL_FAILURE(Begin());
    }
    static double Ck33Real(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const uint32_t kind = r.kind & KIND_MASK;
        const double v = kind == VALUE_REF ? static_cast<int32_t>(r.v64 & 0xFFFFFFFFu) : RValue_AsReal(&r);
        RValue_Release(&r);
        return v;
    }
};

struct Ck33InstIds : Ck33InstIdsGame, testing::WithParamInterface<Ck33InstIdsCase> {
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartGame(GetParam().lastId, {})); }
};

TEST_P(Ck33InstIds, InstancesMadeAtRunTimeTakeInstanceIds)
{
    const Ck33InstIdsCase& c = GetParam();
    const double first = Ck33Real("instance_create_depth", {Num(10), Num(10), Num(0), Num(0)});
    const double second = Ck33Real("instance_create_depth", {Num(20), Num(20), Num(0), Num(1)});
    EXPECT_EQ(first, c.firstMade);
    EXPECT_EQ(second, c.firstMade + 1);
    // Each id names its own instance.
    EXPECT_EQ(Ck33Real("instance_exists", {Num(first)}), 1.0);
    CallBuiltinNumbers("instance_destroy", {first});
    EXPECT_EQ(Ck33Real("instance_exists", {Num(first)}), 0.0);
    EXPECT_EQ(Ck33Real("instance_number", {Num(1)}), 1.0) << "the second object's instance is left";
    EXPECT_EQ(Ck33Real("instance_exists", {Num(second)}), 1.0);
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(Ck33Real("instance_number", {Num(-3)}), 1.0);
    const bool reported = std::string(consoles.error.Text()).find("is below the instance ids") != std::string::npos;
    EXPECT_EQ(reported, c.reported) << consoles.error.Text();
}

INSTANTIATE_TEST_SUITE_P(LastIds, Ck33InstIds,
                         testing::Values(Ck33InstIdsCase{0, 100001, true}, Ck33InstIdsCase{5, 100001, true},
                                         Ck33InstIdsCase{99998, 100001, true}, Ck33InstIdsCase{99999, 100000, false},
                                         Ck33InstIdsCase{100000, 100001, false},
                                         Ck33InstIdsCase{100500, 100501, false}));

// The header leaves one id; the room holds 100001 and 100003.
TEST_F(Ck33InstIdsGame, PastTheLargestIdTheCountStartsAgainAroundLiveIds)
{
    ASSERT_NO_FATAL_FAILURE(StartGame(2147483646u, {100001, 100003}));
    std::vector<double> made;
    for (int k = 0; k < 4; ++k) made.push_back(Ck33Real("instance_create_depth", {Num(10), Num(10), Num(0), Num(0)}));
    EXPECT_EQ(made, (std::vector<double>{2147483647.0, 100002.0, 100004.0, 100005.0}));
    for (const double id : made) EXPECT_EQ(Ck33Real("instance_exists", {Num(id)}), 1.0) << id;
    EXPECT_EQ(Ck33Real("instance_number", {Num(0)}), 4.0);
    EXPECT_EQ(Ck33Real("instance_number", {Num(1)}), 2.0);
    // Each id names one instance: destroying one leaves the others.
    CallBuiltinNumbers("instance_destroy", {made[1]});
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(Ck33Real("instance_number", {Num(0)}), 3.0);
    EXPECT_EQ(Ck33Real("instance_number", {Num(1)}), 2.0);
    EXPECT_EQ(Ck33Real("instance_exists", {Num(100001)}), 1.0);
    EXPECT_EQ(Ck33Real("instance_exists", {Num(100003)}), 1.0);
    const std::string errors = consoles.error.Text();
    const size_t line = errors.find("Instance ids ran out");
    EXPECT_NE(line, std::string::npos) << errors;
    EXPECT_EQ(errors.find("Instance ids ran out", line + 1), std::string::npos) << "said once";
}

}  // namespace
