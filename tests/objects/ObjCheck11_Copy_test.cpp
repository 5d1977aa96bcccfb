// instance_copy of an instance a sequence created: the copy has no sequence
// driving it, so it does not carry the marks of the source's (with them it
// read in_sequence true with no sequence_instance, and the layer it is on
// left its drawing to a sequence that never draws it).
#include <string>

#include "BuiltinVar_Support.h"
#include "Builtins.h"
#include "TestValues.h"
#include "core/Struct.h"

using namespace objtest;
using testval::Num;

namespace {

struct ObjCheck11Copy : GameBuiltinsTest {
    std::vector<std::optional<ObjectDef>> Objects() const override
    {
        return {ObjectDef{"actor"}};
    }
};

}  // namespace

TEST_F(ObjCheck11Copy, ACopyOfASequenceInstanceIsNotMarkedAsInASequence)
{
    RValue owner;
    ZBObjectBase* sequence = RValue_SetNewStruct(&owner);
    // As the sequence player makes the instances of its tracks.
    CInstance* source = Command_Create(0, 10, 20, 0, sequence, nullptr);
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(Real("in_sequence", source), 1.0);
    for (const bool events : {false, true}) {
        SCOPED_TRACE(events ? "with events" : "without events");
        RValue r = CallBuiltin("instance_copy", {Num(events)}, source);
        ASSERT_EQ(r.kind & KIND_MASK, VALUE_REF);
        CInstance* copy = Instance_FindById(static_cast<int32_t>(r.v64 & 0xFFFFFFFF));
        RValue_Release(&r);
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(copy, source);
        EXPECT_EQ(Real("in_sequence", copy), 0.0);
        RValue held = Value("sequence_instance", copy);
        EXPECT_EQ(held.kind & KIND_MASK, VALUE_UNDEFINED);
        RValue_Release(&held);
        EXPECT_EQ(copy->m_instanceFlags & (INSTANCE_SEQUENCE_A | INSTANCE_IN_SEQUENCE | INSTANCE_SEQUENCE_B), 0u);
        // What is the copy's own stays: drawn_by_sequence, the position.
        EXPECT_EQ(Real("drawn_by_sequence", copy), 1.0);
        EXPECT_EQ(Real("x", copy), 10.0);
        // The source is still the sequence's.
        EXPECT_EQ(Real("in_sequence", source), 1.0);
        EXPECT_EQ(source->m_sequenceInstance, sequence);
    }
    RValue_Release(&owner);
}
