// A sequence or an instance made on a layer while that layer is being
// destroyed (from a Destroy event that the destruction performs): the
// sequence is not made there to go with the layer at once, and the instance
// lives on, on a layer of its own at that depth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "TestValues.h"
#include "animation/Sequence.h"
#include "objects/Event_Dispatch.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"

namespace Ck40Seq2 {

using testval::Num;
using testval::Str;

constexpr int32_t kCk40Seq2Victim = 100001, kCk40Seq2Keeper = 100002;
constexpr int32_t kCk40Seq2VictimObject = 0, kCk40Seq2KeeperObject = 1;
constexpr int32_t kCk40Seq2FieldDepth = 0;

const char* const kCk40Seq2Objects[] = {"victim", "keeper"};
const EventRowKind kCk40Seq2Events[] = {{EVENT_DESTROY, 0}};
std::vector<std::string>& Ck40Seq2_Rows()
{
    static std::vector<std::string> rows = EventRows_Names(kCk40Seq2Objects, kCk40Seq2Events);
    return rows;
}

// What the victim's Destroy event calls on its layer "Field" (id 1), with
// the layer given by id or by name; what the call gave and reported (-2:
// not called).
const char* s_ck40Seq2Call = nullptr;
bool s_ck40Seq2ByName = false;
int32_t s_ck40Seq2Sequence = -1;
double s_ck40Seq2Made = -2;
std::string s_ck40Seq2Report;

void Ck40Seq2_Event(CInstance* self, CInstance*)
{
    if (self->m_pObject == nullptr || self->m_pObject->m_index != kCk40Seq2VictimObject) return;
    if (s_ck40Seq2Call == nullptr) return;
    const std::string call = s_ck40Seq2Call;
    s_ck40Seq2Call = nullptr;
    RValue layer = s_ck40Seq2ByName ? Str("Field") : Num(1);
    std::vector<RValue> args = call == "layer_sequence_create"
                                   ? std::vector<RValue>{layer, Num(0), Num(0), Num(s_ck40Seq2Sequence)}
                                   : std::vector<RValue>{Num(0), Num(0), layer, Num(kCk40Seq2KeeperObject)};
    // -1 stays after the script error that reports the layer missing.
    s_ck40Seq2Made = -1;
    s_ck40Seq2Report = ReportedScriptError([&] { s_ck40Seq2Made = CallBuiltinResult(call.c_str(), std::move(args)); });
}

// The victim on "Field" (id 1), the keeper on "Safe" (id 2).
struct Ck40Seq2Dying : RunnerEventGameTest {
    void SetUp() override
    {
        s_ck40Seq2Call = nullptr;
        s_ck40Seq2ByName = false;
        s_ck40Seq2Made = -2;
        s_ck40Seq2Report.clear();
        MakeFolder("ck40seq2");
        PackGame g = EventGame_Make("Ck40Seq2D", 320, 240, 1, Ck40Seq2_Rows());
        EventGame_AddObjects(g, kCk40Seq2Objects, kCk40Seq2Events);
        PackRoom room =
            EventGame_Room("room_d", 320, 240, {{40, 40, 0, kCk40Seq2Victim}, {80, 80, 1, kCk40Seq2Keeper}});
        room.layers[0].instanceIds = {kCk40Seq2Victim};
        room.layers[0].depth = kCk40Seq2FieldDepth;
        PackLayer safe;
        safe.name = "Safe";
        safe.id = 2;
        safe.type = 2;
        safe.depth = -10;
        safe.instanceIds = {kCk40Seq2Keeper};
        room.layers.push_back(safe);
        g.rooms = {room};
        WriteGame(g, EventRows_FillLink<Ck40Seq2_Rows, Ck40Seq2_Event>);
        Begin();
        CSequence* seq = Sequence_Create();
        seq->length = 10;
        s_ck40Seq2Sequence = seq->index;
    }
    void TearDown() override
    {
        s_ck40Seq2Call = nullptr;
        RunnerEventGameTest::TearDown();
    }
    // Destroys "Field" with the victim's event making `call` there.
    void DestroyField(const char* call, bool byName)
    {
        Run_Step();
        s_ck40Seq2Call = call;
        s_ck40Seq2ByName = byName;
        EXPECT_EQ(ReportedScriptError([] { CallBuiltinResult("layer_destroy", {Str("Field")}); }), "");
        EXPECT_EQ(CallBuiltinResult("instance_exists", {Num(kCk40Seq2Victim)}), 0.0);
        EXPECT_EQ(CallBuiltinResult("layer_exists", {Str("Field")}), 0.0);
    }
};

TEST_F(Ck40Seq2Dying, ASequenceMadeOnADyingLayerIsRefused)
{
    DestroyField("layer_sequence_create", false);
    // Made there, it went with the layer at once: its id named nothing.
    EXPECT_EQ(s_ck40Seq2Made, -1.0);
    EXPECT_EQ(s_ck40Seq2Report, "layer_sequence_create() - could not find specified layer in current room");
    EXPECT_EQ(CallBuiltinResult("sequence_instance_exists", {Num(s_ck40Seq2Sequence)}), 0.0);
}

// The instance made, by the layer's id or name, and the layer it is on.
void Ck40Seq2_ExpectInstanceLives()
{
    EXPECT_EQ(s_ck40Seq2Report, "");
    ASSERT_GE(s_ck40Seq2Made, 100000.0);
    const RValue made = Num(s_ck40Seq2Made);
    EXPECT_EQ(CallBuiltinResult("instance_exists", {made}), 1.0);
    // On a layer of its own at the depth, as instance_create_depth gives:
    // such a layer is not named to game code.
    EXPECT_EQ(CallBuiltinResult("variable_instance_get", {made, Str("layer")}), -1.0);
    EXPECT_EQ(CallBuiltinResult("variable_instance_get", {made, Str("depth")}), kCk40Seq2FieldDepth);
    Run_Step();
    EXPECT_EQ(CallBuiltinResult("instance_exists", {made}), 1.0);
    EXPECT_EQ(CallBuiltinResult("instance_exists", {Num(kCk40Seq2Keeper)}), 1.0);
}

TEST_F(Ck40Seq2Dying, AnInstanceMadeOnADyingLayerByIdLivesAtItsDepth)
{
    DestroyField("instance_create_layer", false);
    Ck40Seq2_ExpectInstanceLives();
}

TEST_F(Ck40Seq2Dying, AnInstanceMadeOnADyingLayerByNameLivesAtItsDepth)
{
    DestroyField("instance_create_layer", true);
    Ck40Seq2_ExpectInstanceLives();
}

}  // namespace Ck40Seq2
