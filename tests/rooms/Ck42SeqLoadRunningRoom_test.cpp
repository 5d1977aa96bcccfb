// The sequence elements a room's data places, through a game save and load of
// that room, or a save made in another room while it was left: played by the
// runner in an off-screen window, read through the layer built-ins, with the
// sequence's event_create counted.
#include "../animation/SequenceCalls.h"
#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "animation/Sequence.h"
#include "animation/Sequence_Instance.h"
#include "core/Array.h"
#include "runner/Run_State.h"

namespace Ck42SeqLoad {

using testval::Num;
using testval::Str;

struct Case {
    const char* name;
    bool persistent;
    bool roomList;  // placed through the room's sequence list, not a layer of its own
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

int32_t s_creates = 0;

// Room 0 places one element of sequence 0 (100 frames long, one frame a
// step): on its assets layer "Show" at head 10 with speed 2, or through its
// sequence list on the layer "Sequence" made for it. Room 1 has no layers.
struct Ck42SeqLoadRunningRoom : runnerroom::RunnerRoomGameTest, testing::WithParamInterface<Case> {
    Ck42SeqLoadRunningRoom() { projectName = "Ck42SeqLoad"; }
    void AdjustGame(PackGame& g) override
    {
        PackSequence q;
        q.name = "show";
        q.playbackSpeed = 1;
        q.playbackSpeedType = 1;
        q.length = 100;
        g.sequences = {q};
        PackRoom plain = *g.rooms[0];
        plain.name = "room_plain";
        plain.version = 3;
        PackRoom& first = *g.rooms[0];
        first.version = 3;
        first.persistent = GetParam().persistent;
        if (GetParam().roomList) {
            first.sequences = {0};
        } else {
            PackLayer l;
            l.name = "Show";
            l.id = 5;
            l.type = 3;
            PackLayerAsset a;
            a.name = "el";
            a.index = 0;
            a.position = 10;
            a.speed = 2;
            l.sequences = {a};
            first.layers = {l};
        }
        g.rooms.push_back(plain);
        g.header.roomOrder = {0, 1};
    }
    void SetUp() override
    {
        runnerroom::RunnerRoomGameTest::SetUp();
        if (HasFatalFailure()) return;
        s_creates = 0;
        CSequence* s = Sequence_Get(0);
        ASSERT_NE(s, nullptr);
        s->events[SEQEVENT_CREATE] = seqcalls::Id(0);
        seqcalls::OnCall() = [](int32_t, const CSequenceInstance*) { ++s_creates; };
    }
    void TearDown() override
    {
        seqcalls::OnCall() = nullptr;
        runnerroom::RunnerRoomGameTest::TearDown();
    }
    static const char* LayerName() { return GetParam().roomList ? "Sequence" : "Show"; }
    static double Number(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const uint32_t kind = r.kind & KIND_MASK;
        const double d = kind == VALUE_REF         ? static_cast<double>(static_cast<int32_t>(r.v64 & 0xFFFFFFFF))
                         : kind == VALUE_UNDEFINED ? -1
                                                   : RValue_AsReal(&r);
        RValue_Release(&r);
        return d;
    }
    static void GoTo(int32_t room)
    {
        Number("room_goto", {Num(room)});
        Step(2);
        ASSERT_EQ(g_RunState.roomIndex, room);
    }
    // The head of each sequence element on the layer.
    static std::vector<double> Heads()
    {
        std::vector<double> heads;
        RValue r = CallBuiltin("layer_get_all_elements", {Str(LayerName())});
        if ((r.kind & KIND_MASK) == VALUE_ARRAY && r.pRefArray)
            for (int32_t k = 0; k < r.pRefArray->length; ++k) {
                const double e = r.pRefArray->items[k].val;
                if (Number("layer_get_element_type", {Num(e)}) == 8)
                    heads.push_back(Number("layer_sequence_get_headpos", {Num(e)}));
            }
        RValue_Release(&r);
        return heads;
    }
};

TEST_P(Ck42SeqLoadRunningRoom, TheLoadedRunningRoomPlaysItsPlacedSequenceMadeOnce)
{
    // The head a room's start gives after one step.
    Step(1);
    const std::vector<double> started = Heads();
    ASSERT_EQ(started.size(), 1u);
    Step(2);
    Number("game_save", {Str("here.sav")});
    Step(1);
    Number("game_load", {Str("here.sav")});
    Step(1);
    ASSERT_EQ(g_RunState.roomIndex, 0);
    const std::vector<double> loaded = Heads();
    ASSERT_EQ(loaded.size(), 1u) << "the room's own sequence after the load";
    EXPECT_EQ(loaded[0], started[0]) << "made as the room's start makes it";
    EXPECT_EQ(s_creates, 1) << "its event_create ran once";
    EXPECT_EQ(SequenceInstance_Count(), 1);
    Step(2);
    EXPECT_GT(Heads().at(0), loaded[0]) << "and it plays";

    GoTo(1);
    EXPECT_EQ(SequenceInstance_Count(), 0);
    GoTo(0);
    GoTo(1);
    GoTo(0);
    EXPECT_EQ(Heads().size(), 1u) << "one, visit after visit";
    EXPECT_EQ(SequenceInstance_Count(), 1);
    EXPECT_EQ(s_creates, 3) << "made once at each start";
}

// The load of a save made there brings the room back from another.
TEST_P(Ck42SeqLoadRunningRoom, ARoomALoadBringsBackPlaysItsPlacedSequenceMadeOnce)
{
    Step(1);
    const std::vector<double> started = Heads();
    ASSERT_EQ(started.size(), 1u);
    Number("game_save", {Str("here.sav")});
    GoTo(1);
    const int32_t creates = s_creates;
    Number("game_load", {Str("here.sav")});
    Step(1);
    ASSERT_EQ(g_RunState.roomIndex, 0);
    const std::vector<double> loaded = Heads();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0], started[0]);
    EXPECT_EQ(s_creates, creates + 1);
    EXPECT_EQ(SequenceInstance_Count(), 1);
    GoTo(1);
    GoTo(0);
    EXPECT_EQ(Heads().size(), 1u);
    EXPECT_EQ(SequenceInstance_Count(), 1);
}

// A room left keeps its placed sequence through a save made in another room
// and loaded there: a persistent room's own element, one visit after visit.
TEST_P(Ck42SeqLoadRunningRoom, ARoomLeftKeepsItsSequenceThroughASaveMadeElsewhere)
{
    Step(3);
    ASSERT_EQ(Heads().size(), 1u);
    GoTo(1);
    Number("game_save", {Str("away.sav")});
    Step(1);
    Number("game_load", {Str("away.sav")});
    Step(2);
    GoTo(0);
    const std::vector<double> heads = Heads();
    ASSERT_EQ(heads.size(), 1u) << "the room's own sequence";
    Step(2);
    EXPECT_GT(Heads().at(0), heads[0]) << "and it plays";
    GoTo(1);
    GoTo(0);
    EXPECT_EQ(Heads().size(), 1u) << "one, visit after visit";
}

INSTANTIATE_TEST_SUITE_P(Ck42SeqLoad, Ck42SeqLoadRunningRoom,
                         testing::Values(Case{"Persistent", true, false}, Case{"Plain", false, false},
                                         Case{"PersistentRoomList", true, true}),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace Ck42SeqLoad
