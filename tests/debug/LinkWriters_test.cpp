// The bytes of the debugger's data replies checked field by field: the render
// states of the paused game state, struct members that are properties, and
// priority-queue pages.
#include <gtest/gtest.h>

#include "../objects/Event_TestGame.h"
#include "LinkClient.h"
#include "LinkGame.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "debug/Debug_Link.h"
#include "library/DsQueue.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderState.h"

namespace link_writers_test {

using namespace link_test;

// Checks replies down to their last byte: each test puts known values into the game, asks through
// the client and walks the answer with a cursor that must end empty. ReadWire decodes one tagged
// value and moves the cursor past it, and InstanceVariables uses it to list an instance's members,
// which is also how a test obtains the handles it asks about next. Draw colour and alpha are saved
// when the fixture is built and put back in TearDown, along with default render states.
struct LinkWritersTest : LinkGameTest {
    uint32_t savedColour = Draw_GetColour();
    float savedAlpha = Draw_GetAlpha();
    void TearDown() override
    {
        Draw_SetColour(savedColour);
        Draw_SetAlpha(savedAlpha);
        g_RenderStateManager.InitDefaults();
        LinkGameTest::TearDown();
    }
};

// Only the fields belonging to the kind are filled in; the rest keep their defaults, so objectKind
// stays -1 for anything but a struct.
struct WireValue {
    uint32_t kind = 0;
    double number = 0;
    std::string text;
    uint64_t handle = 0;
    int32_t objectKind = -1;
};

// Takes exactly the bytes that belong to the kind, since the next field starts right behind them.
// A kind without a case, such as undefined, is taken to have no body.
WireValue ReadWire(Cursor& c)
{
    WireValue v;
    v.kind = c.U32() & 0xFFFFFFu;
    switch (v.kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL: v.number = c.F64(); break;
        case VALUE_STRING: v.text = c.Str(); break;
        // These four kinds are one 8-byte word. For a 64-bit integer the handle field therefore
        // holds the number's bits, and the number field stays 0.
        case VALUE_ARRAY:
        case VALUE_PTR:
        case VALUE_INT64:
        case VALUE_REF: v.handle = c.U64(); break;
        case VALUE_STRUCT:
            v.handle = c.U64();
            v.objectKind = c.S32();
            break;
        case VALUE_INT32: v.number = c.S32(); break;
        default: break;
    }
    return v;
}

// Command 7 for one instance: its own variables by name.
std::vector<std::pair<std::string, WireValue>> InstanceVariables(Client& client, int32_t id)
{
    std::vector<uint8_t> p;
    Put32(p, 1);
    Put32(p, static_cast<uint32_t>(id));
    const std::vector<uint8_t> reply = client.Ask(7, p);
    Cursor c{reply};
    EXPECT_EQ(c.U32(), 7u);
    EXPECT_EQ(c.U32(), 1u);
    EXPECT_EQ(c.S32(), id);
    EXPECT_EQ(c.U32(), 1u);
    // Fields 1 to 79 (version-2 data: the layer too) are fixed words.
    c.Take(4 * (2 + 54 + 18 + 5 + 1));
    // Read although unused: its length depends on its kind, so it cannot be skipped by a fixed
    // count.
    ReadWire(c);  // sequence instance
    std::vector<std::pair<std::string, WireValue>> out;
    // The check on the bytes left ends the loop early when a wrong count is read from a shifted
    // reply.
    for (uint32_t n = c.U32(), i = 0; i < n && c.Left() > 0; ++i) {
        EXPECT_EQ(c.S32(), -1) << "no description sent: members go by name";
        // The name is read in a statement of its own because the order in which call arguments are
        // evaluated is not fixed, and the name must leave the cursor before the value.
        std::string name = c.Str();
        out.emplace_back(name, ReadWire(c));
    }
    EXPECT_EQ(c.Left(), 0u);
    return out;
}

TEST_F(LinkWritersTest, RenderStateSnapshotIsStatesOneToThirtyFiveThenThePackedColourAndAlphaByte)
{
    // Each state its own value, so that a shifted window shows.
    for (int32_t i = 0; i < RS_RENDER_STATES; ++i) g_RenderStateManager.SetRenderState(i, 1000u + i);
    Draw_SetColour(0x0000FFu);
    Draw_SetAlpha(0.5f);
    std::vector<uint8_t> flags;
    // Flag 2 asks for the render states; the other optional parts stay out and show up as zero
    // counts.
    Put32(flags, 2);
    const std::vector<uint8_t> reply = client->Ask(11, flags);
    Cursor c{reply};
    EXPECT_EQ(c.U32(), 11u);
    ASSERT_EQ(c.U32(), 1u) << "paused";
    c.Take(4 + 8);                 // heap words
    EXPECT_EQ(c.U64(), ~0ull);     // no interpreter frame
    EXPECT_EQ(c.U32(), 0u);        // no globals asked for
    c.Str();                       // console
    c.Take(24);                    // data-structure counts
    EXPECT_EQ(c.U32(), 0u);        // no instance list asked for
    // 35 states, the packed colour, the alpha byte and a closing zero make 38 words.
    ASSERT_EQ(c.U32(), 38u);
    // State 0, set to 1000, is not sent: the words run from 1001 to 1035.
    for (int32_t i = 1; i <= 35; ++i) EXPECT_EQ(c.U32(), 1000u + i) << "render state " << i;
    // Alpha 0.5 is 127.5 of 255, cut to 127 or 0x7F, which lands in the top byte above the colour
    // 0x0000FF.
    EXPECT_EQ(c.U32(), 0x7F0000FFu) << "the packed draw colour carries the alpha byte";
    EXPECT_EQ(c.U32(), 127u) << "alpha 0.5 as the truncated byte";
    EXPECT_EQ(c.U32(), 0u);
    EXPECT_EQ(c.U32(), 0u);  // no textures asked for
    EXPECT_EQ(c.U32(), 0u);  // no surfaces
    EXPECT_EQ(c.Str(), "");
    EXPECT_EQ(c.Left(), 0u);
}

TEST_F(LinkWritersTest, StructMembersThatArePropertiesShowWhatTheirGetterGives)
{
    // A weak reference keeps its target behind the property "ref".
    CInstance* inst = Create(0, 0, 0);
    RValue target;
    JS_NewObject(&target);
    RValue_Assign(inst->FindOrAllocValue("target"), &target);
    auto* weak = new CWeakRef();
    // The link is made in both directions: the weak reference knows its target, and the target has
    // the reference on its list.
    weak->SetTarget(target.pObj);
    target.pObj->AddWeakRef(weak);
    RValue link;
    link.kind = VALUE_STRUCT;
    link.flags = 0;
    link.pObj = weak;
    RValue_Assign(inst->FindOrAllocValue("link"), &link);

    uint64_t targetHandle = 0, linkHandle = 0;
    // Handles have to be handed out by a reply before they can be asked about, so the instance's
    // members are fetched first.
    for (const auto& [name, v] : InstanceVariables(*client, inst->m_id)) {
        if (name == "target") targetHandle = v.handle;
        if (name == "link") linkHandle = v.handle;
    }
    // Zero is the starting value, so this shows that the member was found and keeps the comparison
    // below from matching two zeros.
    ASSERT_NE(targetHandle, 0u);
    ASSERT_NE(linkHandle, 0u);

    std::vector<uint8_t> p;
    Put32(p, 1);
    Put64(p, linkHandle);
    const std::vector<uint8_t> reply = client->Ask(8, p);
    Cursor c{reply};
    EXPECT_EQ(c.U32(), 8u);
    EXPECT_EQ(c.U32(), 1u);
    EXPECT_EQ(c.U64(), linkHandle);
    ASSERT_EQ(c.U32(), 1u);
    bool sawRef = false;
    for (uint32_t n = c.U32(), i = 0; i < n && c.Left() > 0; ++i) {
        // Struct members come as name and value, without the leading number that instance members
        // have.
        const std::string name = c.Str();
        const WireValue v = ReadWire(c);
        // The skip comes after the value has been read, or the next name would be read from the
        // middle of this one.
        if (name != "ref") continue;
        sawRef = true;
        EXPECT_EQ(v.kind, static_cast<uint32_t>(VALUE_STRUCT));
        // The same struct must get the same handle here as in the instance's list.
        EXPECT_EQ(v.handle, targetHandle) << "the referenced struct, not the property record";
        EXPECT_EQ(v.objectKind, static_cast<int32_t>(OBJECT_KIND_STRUCT));
    }
    // Without this flag, a reply that left the member out would pass.
    EXPECT_TRUE(sawRef);
    EXPECT_EQ(c.Left(), 0u);
    RValue_Release(&target);
}

TEST_F(LinkWritersTest, PriorityPagesSendEveryNumericPriorityAsADouble)
{
    auto* pq = new CDS_Priority();
    const int32_t index = g_DsPriorityPool.Insert(pq);
    struct Entry {
        RValue priority;
        double expect;
    };
    // One priority of each numeric kind: real, 32-bit, 64-bit and bool.
    std::vector<Entry> entries(4);
    RValue_InitReal(&entries[0].priority, 2.5);
    entries[0].expect = 2.5;
    RValue_InitInt32(&entries[1].priority, 7);
    entries[1].expect = 7;
    RValue_InitInt64(&entries[2].priority, -3);
    entries[2].expect = -3;
    RValue_InitBool(&entries[3].priority, 1);
    entries[3].expect = 1;
    for (size_t i = 0; i < entries.size(); ++i) {
        RValue v;
        RValue_InitReal(&v, static_cast<double>(i));
        pq->Add(&v, &entries[i].priority);
    }
    std::vector<uint8_t> p;
    Put32(p, 1);
    Put32(p, 4);
    Put32(p, static_cast<uint32_t>(index));
    // Start -1, as an unsigned word.
    Put32(p, 0xFFFFFFFFu);
    const std::vector<uint8_t> reply = client->Ask(13, p);
    Cursor c{reply};
    EXPECT_EQ(c.U32(), 13u);
    EXPECT_EQ(c.U32(), 1u);
    EXPECT_EQ(c.U32(), 4u);
    EXPECT_EQ(c.S32(), index);
    EXPECT_EQ(c.U32(), 0u);  // start -1 is sent as 0
    EXPECT_EQ(c.U32(), 4u);  // size
    ASSERT_EQ(c.U32(), 4u);  // count
    // Entries come in the order they were added, not by priority, which would put -3 first. Each
    // is a tagged value followed by a bare double without a kind word.
    for (size_t i = 0; i < entries.size(); ++i) {
        const WireValue v = ReadWire(c);
        EXPECT_EQ(v.number, static_cast<double>(i));
        EXPECT_EQ(c.F64(), entries[i].expect) << "priority of entry " << i;
    }
    EXPECT_EQ(c.Left(), 0u);
    DsPriority_DestroyIndex(index);  // later pages of the pool see none of it
}

}  // namespace link_writers_test
