// Breakpoints the debugger asks for at code positions the game description
// gave it, sent over the link as the editor sends them.
#include <gtest/gtest.h>

#include "LinkClient.h"
#include "LinkGame.h"
#include "core/VM_Break.h"
#include "debug/Debug_Link.h"
#include "objects/Object_Class.h"
#include "platform/Console.h"

using namespace link_test;

namespace {

struct Ck36DbgBreakpoints : LinkGameTest {};

struct Ck36Event {
    uint32_t type, sub, codeIndex;
    uint64_t block;
};

// The object types' events of a game description (command 2 reply, after
// its command word): each event's type, sub-kind, code index and block.
std::vector<Ck36Event> Ck36DescribedEvents(const std::vector<uint8_t>& reply)
{
    Cursor c{reply};
    std::vector<Ck36Event> events;
    EXPECT_EQ(c.U32(), 2u);
    EXPECT_EQ(c.U32(), 0x5645525Fu);  // "VER_"
    c.U32();
    c.U32();
    EXPECT_EQ(c.U32(), 0x434F4445u);  // "CODE"
    for (uint32_t n = c.U32(), i = 0; i < n && c.Left() > 0; ++i) {
        c.U32();
        c.Str();
    }
    EXPECT_EQ(c.U32(), 0x4F424A5Fu);  // "OBJ_"
    for (uint32_t n = c.U32(), i = 0; i < n && c.Left() > 0; ++i) {
        for (int k = 0; k < 6; ++k) c.U32();
        c.Str();
        for (uint32_t type = 0; type < 15; ++type) {
            for (uint32_t m = c.U32(), e = 0; e < m && c.Left() > 0; ++e) {
                Ck36Event ev{type, c.U32(), c.U32(), 0};
                ev.block = c.U64();
                c.Str();
                events.push_back(ev);
            }
        }
    }
    return events;
}

std::vector<uint8_t> Ck36Breakpoint(uint64_t position, bool on)
{
    std::vector<uint8_t> p;
    Put32(p, 1);
    Put64(p, position);
    Put32(p, on ? 1 : 0);
    Put32(p, 0);  // no condition
    return p;
}

// An event without bytecode (compiled, or not in the game) is described with
// block 0. A breakpoint the debugger asked for in it named handle 0, taken as
// a handle never handed out: the connection closed and the game ran on out of
// the debugger's hands. It is refused as a position without an instruction.
TEST_F(Ck36DbgBreakpoints, ABreakpointInCodeDescribedWithoutABlockIsRefusedAndTheLinkStays)
{
    CObjectType* probe = Object_FindByIndex(0);
    ASSERT_NE(probe, nullptr);
    auto* event = new CEvent();
    event->m_codeIndex = 77;                         // no entry of the game has bytecode there
    probe->m_events.Insert(Event_Key(3, 0), event);  // Step
    struct Ck36Unhook {
        CObjectType* type;
        CEvent* event;
        ~Ck36Unhook()
        {
            type->m_events.Delete(Event_Key(3, 0));
            delete event;
        }
    } unhook{probe, event};

    const std::vector<Ck36Event> events = Ck36DescribedEvents(client->Ask(2));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, 3u);
    EXPECT_EQ(events[0].codeIndex, 77u);
    EXPECT_EQ(events[0].block, 0u) << "no block to break in";

    for (const uint64_t position : {events[0].block, events[0].block + 16})
        for (const bool on : {true, false}) client->Send(Request(9, Ck36Breakpoint(position, on)));
    const std::vector<uint8_t> poll = client->Ask(1, PollPayload(36));
    Cursor c{poll};
    ASSERT_EQ(c.U32(), 1u);
    EXPECT_EQ(ParseStatus(c).echo, 36u);
    EXPECT_TRUE(Debug_IsConnected());
    EXPECT_TRUE(Debug_IsPaused()) << "the game stays held";
    EXPECT_EQ(Debug_LinkDrops(DEBUG_DROP_BAD_HANDLE), 0u);
    for (const VMBreakpoint& b : g_VMBreakpoints) EXPECT_EQ(b.address, nullptr);
}

}  // namespace
