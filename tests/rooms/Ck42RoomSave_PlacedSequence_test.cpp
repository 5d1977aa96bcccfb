// The sequence element a persistent room's data places on a layer, through a
// game save made in another room and loaded: played by the runner in an
// off-screen window and read through the layer built-ins.
#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "runner/Run_State.h"

namespace Ck42RoomSave {

using testval::Num;
using testval::Str;

// Room 0 is persistent with an assets layer "Show" holding a sequence element
// of sequence 0 (100 frames long, one frame a step); room 1 has no layers.
struct Ck42RoomSave_PlacedSequence : runnerroom::RunnerRoomGameTest {
    Ck42RoomSave_PlacedSequence() { projectName = "Ck42PlacedSequence"; }
    void AdjustGame(PackGame& g) override
    {
        PackSequence q;
        q.name = "show";
        q.playbackSpeed = 1;
        q.playbackSpeedType = 1;
        q.length = 100;
        g.sequences = {q};
        PackLayer l;
        l.name = "Show";
        l.id = 5;
        l.type = 3;
        PackLayerAsset a;
        a.name = "el";
        a.index = 0;
        l.sequences = {a};
        PackRoom plain = *g.rooms[0];
        plain.name = "room_plain";
        plain.version = 3;
        PackRoom& first = *g.rooms[0];
        first.version = 3;
        first.persistent = true;
        first.layers = {l};
        g.rooms.push_back(plain);
        g.header.roomOrder = {0, 1};
    }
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
    // The sequence elements on "Show" and whether each plays (its head moves).
    static std::vector<double> ShowHeads()
    {
        std::vector<double> heads;
        RValue r = CallBuiltin("layer_get_all_elements", {Str("Show")});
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

TEST_F(Ck42RoomSave_PlacedSequence, APersistentRoomLeftKeepsItsSequenceThroughASaveMadeElsewhere)
{
    Step(3);
    ASSERT_EQ(ShowHeads().size(), 1u);
    GoTo(1);
    Number("game_save", {Str("away.sav")});
    Step(1);
    Number("game_load", {Str("away.sav")});
    Step(2);
    GoTo(0);
    const std::vector<double> heads = ShowHeads();
    ASSERT_EQ(heads.size(), 1u) << "the persistent room's own sequence";
    Step(2);
    EXPECT_GT(ShowHeads().at(0), heads[0]) << "and it plays";
    GoTo(1);
    GoTo(0);
    EXPECT_EQ(ShowHeads().size(), 1u) << "one, visit after visit";
}

}  // namespace Ck42RoomSave
