// Sequence elements driven through the built-ins as game code drives them:
// what the playing instance's struct reports once its element is gone.
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SequenceRoomTest.h"
#include "animation/Sequence_Events.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "animation/Sequence_Script.h"
#include "core/Variable.h"
#include "core/Variable_Names.h"
#include "data/Header.h"
#include "rooms/Layer.h"

using namespace objtest;

namespace {

using ds_test::V;

struct SeqCheck : seqroom::SequenceRoomTest {
    void SetUp() override
    {
        GameTest::SetUp();
        SetUpSequences();
    }
    static V Call(const char* name, std::vector<V> args = {}) { return ds_test::Call(name, std::move(args)); }
    static V Get(const V& o, const char* name)
    {
        V out;
        Variable_GetValue(o.v.pObj, Code_Variable_Lookup(name), NO_ARRAY_INDEX, &out.v, false, false);
        return out;
    }
};

}  // namespace

// A script that kept the instance of an element it removed (by
// layer_sequence_destroy or with the element's layer) reads its elementID as
// -1, the answer for an instance that shows in no element.
TEST_F(SeqCheck, TheInstanceOfARemovedElementHasNoElementId)
{
    const struct {
        const char* removal;
        const char* builtin;
    } cases[] = {{"element", "layer_sequence_destroy"}, {"layer", "layer_destroy"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removal);
        V seq = Call("sequence_create");
        const double layer = Call("layer_create", {0, "Seq"}).Num();
        const double id = Call("layer_sequence_create", {layer, 0, 0, seq}).Num();
        ASSERT_GE(id, 0);
        const V inst = Call("layer_sequence_get_instance", {id});
        EXPECT_EQ(Get(inst, "elementID").Num(), id);
        Call(c.builtin, {std::string(c.removal) == "element" ? id : layer});
        const V after = Get(inst, "elementID");
        EXPECT_EQ(after.Kind(), uint32_t(VALUE_NUMBER));
        EXPECT_EQ(after.Num(), -1);
        Call("sequence_destroy", {seq});
    }
}

namespace {

size_t SeqCheck_CountNodes(const std::vector<std::unique_ptr<SequenceEvalNode>>& nodes)
{
    size_t n = 0;
    for (const auto& node : nodes)
        if (node) n += 1 + SeqCheck_CountNodes(node->children);
    return n;
}

}  // namespace

// A sequence whose two sequence tracks both play the sequence itself branches
// at every level of nesting: preparing and evaluating it stays a bounded
// amount of work (unbounded, 16 levels make 2^17 nodes), and the nesting is
// still shown some levels deep.
TEST_F(SeqCheck, ASequenceNestingItselfFromTwoTracksStaysBounded)
{
    CSequence* s = Sequence_Create();
    s->length = 10;
    s->playbackSpeed = 1;
    s->playbackSpeedType = 1;
    for (int32_t t = 0; t < 2; ++t) {
        s->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_SEQUENCE));
        SequenceChannelMap m;
        m[0] = std::make_unique<CTrackKey>(SEQKEY_SEQUENCE);
        m[0]->sequenceIndex = s->index;
        ASSERT_TRUE(s->tracks.back()->store->AddKeyframe(0, 10, false, false, m));
    }
    CSequenceInstance* inst = SequenceInstance_Create();
    inst->sequenceIndex = s->index;
    SequenceElementView view;
    SequenceInstance_Update(inst, view, false, 60);
    const size_t nodes = SeqCheck_CountNodes(inst->tree);
    EXPECT_GT(nodes, 4u);
    EXPECT_LT(nodes, 20000u);
    SequenceInstance_Destroy(inst);
}
