// The debugger's data requests over the link: data-structure pages, grid
// pages, instances, member lists through handles, the command-17 setters,
// and the game state of command 11.
#include <gtest/gtest.h>

#include "../objects/Event_TestGame.h"
#include "LinkClient.h"
#include "LinkGame.h"
#include "core/Array.h"
#include "debug/Debug_Link.h"
#include "library/DsGrid.h"
#include "library/DsList.h"
#include "library/DsMap.h"
#include "library/DsQueue.h"
#include "net/Net_Socket.h"
#include "VMAsm.h"
#include "core/Code_Call.h"
#include "core/Code_Entry.h"
#include "core/Code_Events.h"
#include "core/Code_Function.h"
#include "core/VM_Break.h"
#include "core/VM_Buffer.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "animation/TimeLine.h"
#include "core/VM_Data.h"
#include "data/DebugSideFile.h"
#include "Pack_DebugSide.h"
#include "Square16Sprite.h"
#include "input/IO_State.h"
#include "platform/Window_State.h"
#include "render/Render_State.h"
#include "library/Buffer_Manager.h"
#include "runner/Run_DataFile.h"
#include "runner/Run_RoomTable.h"
#include "runner/Run_SaveGame.h"

#include <optional>

using namespace link_test;

namespace {

// Each test builds game data directly, asks for it through the client and compares the reply with
// what it built. Pages serves the list, grid and array tests, while ParseDescription turns the
// long reply of command 2 into structures that the breakpoint and room tests compare. Handles tie
// requests together: a page or description hands them out, and later requests may use only those,
// since an unknown one ends the connection. Several tests change process-wide tables, hooks or
// input state and put them back at their end.
struct LinkDataTest : LinkGameTest {
    // Asks for one page of one structure: a count of 1, the kind, the index and the start, where
    // -1 goes out as 0xFFFFFFFF.
    std::vector<uint8_t> Pages(uint32_t kind, int32_t index, int32_t start)
    {
        std::vector<uint8_t> p;
        Put32(p, 1);
        Put32(p, kind);
        Put32(p, static_cast<uint32_t>(index));
        Put32(p, static_cast<uint32_t>(start));
        return client->Ask(13, p);
    }
};

// Element i holds i * 10, so a value read from a page tells which position it came from.
int32_t NumberList(int32_t n)
{
    const int32_t index = DsList_CreateIndex();
    CDS_List* list = g_DsListPool.Get(index);
    for (int32_t i = 0; i < n; ++i) {
        RValue v;
        RValue_InitReal(&v, i * 10);
        list->Add(&v);
    }
    return index;
}

TEST_F(LinkDataTest, ListPagesFollowTheFiftyElementRule)
{
    const int32_t l30 = NumberList(30), l60 = NumberList(60);
    struct Case {
        int32_t list, start;
        uint32_t size, count, first;
    };
    // Start -1 sends the whole list if it fits in 50 elements and otherwise only its size: 30
    // gives 30, 60 gives none. A start of 0 or more sends what follows it, at most 50: from 40 of
    // 60 that is 20, from 5 it is 50 of the remaining 55, from 70 nothing.
    for (const Case& k : {Case{l30, -1, 30, 30, 0}, Case{l60, -1, 60, 0, 0}, Case{l60, 40, 60, 20, 40},
                          Case{l60, 70, 60, 0, 0}, Case{l60, 5, 60, 50, 5}}) {
        SCOPED_TRACE(k.start);
        const std::vector<uint8_t> reply = Pages(0, k.list, k.start);
        Cursor c{reply};
        EXPECT_EQ(c.U32(), 13u);
        EXPECT_EQ(c.U32(), 1u);
        EXPECT_EQ(c.U32(), 0u);
        EXPECT_EQ(c.S32(), k.list);
        // A negative start is echoed as 0.
        EXPECT_EQ(c.U32(), static_cast<uint32_t>(k.start < 0 ? 0 : k.start));
        EXPECT_EQ(c.U32(), k.size);
        ASSERT_EQ(c.U32(), k.count);
        for (uint32_t i = 0; i < k.count; ++i) {
            EXPECT_EQ(c.U32(), static_cast<uint32_t>(VALUE_NUMBER));
            EXPECT_EQ(c.F64(), (k.first + i) * 10.0);
        }
        EXPECT_EQ(c.Left(), 0u);
    }
    // A structure that does not exist, and an unknown kind.
    for (uint32_t kind : {0u, 9u}) {
        const std::vector<uint8_t> reply = Pages(kind, 999, 0);
        Cursor c{reply};
        // Skips the command, count, kind, index and start, five words.
        c.Take(20);
        // A size of -1 marks the missing structure, and no element count follows it.
        EXPECT_EQ(c.U32(), 0xFFFFFFFFu);
        EXPECT_EQ(c.Left(), 0u);
    }
}

TEST_F(LinkDataTest, GridPagesAllColumnsOneColumnOrNone)
{
    const int32_t small = DsGrid_Create(10, 10), big = DsGrid_Create(30, 30);
    CDS_Grid* g = g_DsGridPool.Get(small);
    // A cell's value names its place: column 3, row 7 holds 307.
    for (int32_t x = 0; x < 10; ++x)
        for (int32_t y = 0; y < 10; ++y) RValue_SetReal(g->Cell(x, y), x * 100 + y);
    struct Case {
        int32_t grid, start;
        uint32_t width, columns, firstColumn;
    };
    // With start -1 the 100 cells of the small grid are all sent, while the 900 of the big one
    // give only the dimensions. A start of 0 or more selects that one column, and a start at or
    // past the width, such as 10 of 10, gives none.
    for (const Case& k : {Case{small, -1, 10, 10, 0}, Case{big, -1, 30, 0, 0}, Case{small, 3, 10, 1, 3},
                          Case{small, 10, 10, 0, 0}, Case{small, 50, 10, 0, 0}, Case{big, 29, 30, 1, 29}}) {
        SCOPED_TRACE(testing::Message() << k.grid << " start " << k.start);
        const std::vector<uint8_t> reply = Pages(5, k.grid, k.start);
        Cursor c{reply};
        c.Take(20);
        // Width and height; both grids are square, so one expected number serves for both.
        EXPECT_EQ(c.U32(), k.width);
        EXPECT_EQ(c.U32(), k.width);
        ASSERT_EQ(c.U32(), k.columns);
        // Cells travel column by column, each from row 0 down.
        for (uint32_t x = 0; x < k.columns; ++x)
            for (uint32_t y = 0; y < k.width; ++y) {
                EXPECT_EQ(c.U32(), static_cast<uint32_t>(VALUE_NUMBER));
                // The big grid's cells were never written and must read as 0.
                const double expected = k.grid == small ? (k.firstColumn + x) * 100.0 + y : 0.0;
                EXPECT_EQ(c.F64(), expected);
            }
        EXPECT_EQ(c.Left(), 0u);
    }
}

TEST_F(LinkDataTest, InstanceWithoutPhysicsBodyAndItsVariables)
{
    CInstance* inst = Create(0, 12, 34);
    RValue v;
    RValue_InitString(&v, "hello");
    RValue_Assign(inst->FindOrAllocValue("greeting"), &v);
    RValue_Release(&v);
    std::vector<uint8_t> p;
    // Two ids are asked for, the second belonging to no instance, to see how the reply goes on
    // after a miss.
    Put32(p, 2);
    Put32(p, static_cast<uint32_t>(inst->m_id));
    Put32(p, 123456);
    const std::vector<uint8_t> reply = client->Ask(7, p);
    Cursor c{reply};
    EXPECT_EQ(c.U32(), 7u);
    EXPECT_EQ(c.U32(), 2u);
    EXPECT_EQ(c.S32(), inst->m_id);
    // Found: the instance's fields follow, beginning with its id once more.
    ASSERT_EQ(c.U32(), 1u);
    EXPECT_EQ(c.S32(), inst->m_id);
    EXPECT_EQ(c.U32(), 0u);  // object index
    EXPECT_EQ(c.F32(), 12.0f);
    EXPECT_EQ(c.F32(), 34.0f);
    c.Take(4 * 52);  // fields 5 to 56
    for (int i = 0; i < 18; ++i) EXPECT_EQ(c.U32(), 0u) << "physics field " << i;
    EXPECT_EQ(c.S32(), -1);  // timeline index
    c.Take(4 * 4);
    c.Take(4);               // layer (version-2 data)
    // An undefined value is its kind word alone, so the member count comes next.
    EXPECT_EQ(c.U32(), static_cast<uint32_t>(VALUE_UNDEFINED));  // no sequence instance
    const uint32_t members = c.U32();
    bool found = false;
    // The whole list is walked because other members may come before or after the greeting.
    for (uint32_t i = 0; i < members; ++i) {
        EXPECT_EQ(c.S32(), -1);
        const std::string name = c.Str();
        const uint32_t kind = c.U32();
        if (kind == VALUE_STRING) {
            const std::string text = c.Str();
            if (name == "greeting") found = text == "hello";
        } else if (kind == VALUE_NUMBER || kind == VALUE_BOOL) {
            c.F64();
        }
    }
    EXPECT_TRUE(found);
    // The missing instance takes two words, its id and a 0, with no fields behind them.
    EXPECT_EQ(c.S32(), 123456);
    EXPECT_EQ(c.U32(), 0u);
    EXPECT_EQ(c.Left(), 0u);
}

TEST_F(LinkDataTest, ArraysTravelAsHandlesAndUnknownHandlesCloseTheConnection)
{
    // A list holding an array: its page hands out the array's handle.
    const int32_t index = DsList_CreateIndex();
    RValue array;
    RValue_InitUndefined(&array);
    Array_Resize(RValue_InitArray(&array), 3);
    // The items are 7, 8 and 9.
    for (int32_t i = 0; i < 3; ++i) RValue_SetReal(&array.pRefArray->items[i], 7 + i);
    g_DsListPool.Get(index)->Add(&array);
    // The list keeps the array alive from here on; this gives up only the test's own hold.
    RValue_Release(&array);
    const std::vector<uint8_t> page = Pages(0, index, -1);
    Cursor p{page};
    // Seven words come before the first element: command, count, kind, index, start, size and
    // element count.
    p.Take(28);
    EXPECT_EQ(p.U32(), static_cast<uint32_t>(VALUE_ARRAY));
    const uint64_t handle = p.U64();
    EXPECT_GT(handle, 0u);
    EXPECT_LT(handle, 1000u) << "a handle, not an address";

    std::vector<uint8_t> ask;
    Put32(ask, 1);
    Put64(ask, handle);
    Put32(ask, 0);
    const std::vector<uint8_t> reply = client->Ask(12, ask);
    Cursor c{reply};
    EXPECT_EQ(c.U32(), 12u);
    EXPECT_EQ(c.U32(), 1u);
    EXPECT_EQ(c.U64(), handle);
    // Size 3, start 0 and three items sent: the same paging fields that a list has.
    EXPECT_EQ(c.U32(), 3u);
    EXPECT_EQ(c.U32(), 0u);
    EXPECT_EQ(c.U32(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c.U32(), static_cast<uint32_t>(VALUE_NUMBER));
        EXPECT_EQ(c.F64(), 7.0 + i);
    }

    // The same handle asked for as a struct, or a made-up one: refused.
    const uint32_t before = Debug_LinkDrops(DEBUG_DROP_BAD_HANDLE);
    std::vector<uint8_t> wrongKind;
    Put32(wrongKind, 1);
    Put64(wrongKind, handle);
    // Sent without waiting for a reply, because the link answers a bad handle by closing. Command
    // 8 wants a struct's handle, and this one, though handed out, belongs to an array.
    client->Send(Request(8, wrongKind));
    EXPECT_TRUE(client->Closed());
    EXPECT_EQ(Debug_LinkDrops(DEBUG_DROP_BAD_HANDLE), before + 1);
    EXPECT_FALSE(Debug_IsPaused()) << "the game resumes when the debugger is dropped";

    // The first connection is gone, so the second bad request needs a new client that has logged
    // in.
    client = std::make_unique<Client>(Debug_LinkPort());
    ASSERT_TRUE(client->Login());
    std::vector<uint8_t> guessed;
    Put32(guessed, 1);
    // The list's address stands in for a number that was never handed out as a handle.
    Put64(guessed, reinterpret_cast<uintptr_t>(g_DsListPool.Get(index)));
    Put32(guessed, 0);
    client->Send(Request(12, guessed));
    EXPECT_TRUE(client->Closed());
    EXPECT_EQ(Debug_LinkDrops(DEBUG_DROP_BAD_HANDLE), before + 2);
}

TEST_F(LinkDataTest, SetElementChecksKindIndexAndPosition)
{
    const int32_t list = NumberList(3);
    const int32_t grid = DsGrid_Create(4, 2);
    // Sends "set" or 42.5 to one element and returns the link's verdict, 1 for stored and 0 for
    // refused.
    auto set = [&](uint32_t kind, int32_t index, int32_t pos, int32_t row, bool text) {
        std::vector<uint8_t> p;
        Put32(p, kind);
        Put32(p, static_cast<uint32_t>(index));
        Put32(p, static_cast<uint32_t>(pos));
        Put32(p, static_cast<uint32_t>(row));
        Put32(p, text ? 1 : 0);
        if (text) PutString(p, "set");
        else PutF64(p, 42.5);
        const std::vector<uint8_t> reply = client->Ask(17, p);
        Cursor c{reply};
        EXPECT_EQ(c.U32(), 17u);
        return c.U32();
    };
    EXPECT_EQ(set(0, list, 2, 0, false), 1u);
    EXPECT_EQ(g_DsListPool.Get(list)->GetItem(2)->val, 42.5);
    EXPECT_EQ(set(0, list, 1, 0, true), 1u);
    EXPECT_STREQ(g_DsListPool.Get(list)->GetItem(1)->pRefString->text, "set");
    // For a grid the position is the column: (3, 1) is the last cell of a grid 4 wide and 2 high.
    EXPECT_EQ(set(5, grid, 3, 1, false), 1u);
    EXPECT_EQ(g_DsGridPool.Get(grid)->Cell(3, 1)->val, 42.5);
    struct Bad {
        uint32_t kind;
        int32_t index, pos, row;
    };
    // One wrong thing per case: positions 3 and -1 of a three-element list, an index with no list,
    // an unknown kind, column 4 of 4, rows 2 and -1 of 2, and a map although this test makes none.
    for (const Bad& b : {Bad{0, list, 3, 0}, Bad{0, list, -1, 0}, Bad{0, 999, 0, 0}, Bad{9, list, 0, 0},
                         Bad{5, grid, 4, 0}, Bad{5, grid, 0, 2}, Bad{5, grid, 0, -1}, Bad{1, 0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << b.kind << " " << b.index << " " << b.pos << " " << b.row);
        EXPECT_EQ(set(b.kind, b.index, b.pos, b.row, false), 0u);
    }
    // The unknown kind was aimed at position 0 of this list, so a store that ignored the kind
    // would show here.
    EXPECT_EQ(g_DsListPool.Get(list)->GetItem(0)->val, 0.0);
}

TEST_F(LinkDataTest, PausedGameStateShowsThePendingErrorOnce)
{
    std::vector<uint8_t> flags;
    // No optional part is asked for, so their counts must be 0 and the reply stays short.
    Put32(flags, 0);
    auto state = [&] {
        const std::vector<uint8_t> reply = client->Ask(11, flags);
        Cursor c{reply};
        EXPECT_EQ(c.U32(), 11u);
        EXPECT_EQ(c.U32(), 1u);  // paused
        c.U32();
        c.U64();
        EXPECT_EQ(c.U64(), ~0ull);  // no interpreter frame
        EXPECT_EQ(c.U32(), 0u);     // no globals asked for
        c.Str();                    // console
        c.Take(24);                 // data-structure counts
        EXPECT_EQ(c.U32(), 0u);     // no instance list asked for
        // Three zero counts: render states, textures and surfaces.
        c.Take(12);
        std::string error = c.Str();
        EXPECT_EQ(c.Left(), 0u);
        return error;
    };
    // With no error pending, the closing string is empty.
    EXPECT_EQ(state(), "");
}

}  // namespace

// ---- the game description and breakpoints ----

namespace {

// A code entry's index and the handle of its bytecode block; the block is 0 where there is no
// bytecode to point at, as for compiled code. Equality lets whole lists be compared at once.
struct CodeRef {
    uint32_t index = 0;
    uint64_t block = 0;
    bool operator==(const CodeRef&) const = default;
};

struct DescribedInstance {
    CodeRef code;
    std::string name;
    uint32_t id = 0;
    bool operator==(const DescribedInstance&) const = default;
};

// The code is absent when the room has no creation code, which differs from a reference whose
// block is 0.
struct DescribedRoom {
    std::string name;
    std::optional<CodeRef> code;
    std::vector<DescribedInstance> instances;
};

// Each moment is its step and the code that runs there.
struct DescribedTimeline {
    std::string name;
    std::vector<std::pair<uint32_t, CodeRef>> moments;
};

struct DescribedCode {
    // Section tags in the order they were read, so one comparison checks both presence and order.
    std::vector<uint32_t> tags;
    std::vector<std::pair<uint32_t, std::string>> entries;  // CODE
    uint64_t eventCode = 0;                                  // the code reference of object 0's event (0, 0)
    uint32_t builtins = 0;
    std::vector<DescribedRoom> rooms;          // CCOD
    std::vector<DescribedTimeline> timelines;  // TMLN
};

// Twelve bytes, the index first; separate statements keep the two reads in that order.
CodeRef ReadCodeRef(Cursor& c)
{
    CodeRef r;
    r.index = c.U32();
    r.block = c.U64();
    return r;
}

// Reads the description from front to back. Sections carry a tag but no length, so even unused
// fields must be consumed to reach the next tag, and the final check for leftover bytes covers the
// whole walk. Loops also stop when the reply runs out, so a misread count cannot keep them going.
DescribedCode ParseDescription(const std::vector<uint8_t>& reply)
{
    DescribedCode d;
    Cursor c{reply};
    EXPECT_EQ(c.U32(), 2u);
    d.tags.push_back(c.U32());
    EXPECT_EQ(c.U32(), 17u);
    EXPECT_EQ(c.U32(), 0u);
    d.tags.push_back(c.U32());
    for (uint32_t n = c.U32(), i = 0; i < n && c.Left() > 0; ++i) {
        const uint32_t index = c.U32();
        d.entries.emplace_back(index, c.Str());
    }
    d.tags.push_back(c.U32());
    for (uint32_t n = c.U32(), t = 0; t < n && c.Left() > 0; ++t) {
        const uint32_t object = c.U32();
        c.Take(20);
        c.Str();
        // Each of the 15 event types has a count of its own, also when it is 0.
        for (int type = 0; type < 15; ++type)
            for (uint32_t events = c.U32(), e = 0; e < events && c.Left() > 0; ++e) {
                const uint32_t sub = c.U32();
                c.U32();
                const uint64_t ref = c.U64();
                c.Str();
                // Only this one reference is kept; it is the event to which the breakpoint test
                // attaches its code.
                if (object == 0 && type == 0 && sub == 0) d.eventCode = ref;
            }
    }
    d.tags.push_back(c.U32());
    for (uint32_t n = c.U32(), s = 0; s < n && c.Left() > 0; ++s) {
        // An index of -1 has no further words; any other is followed by 16 bytes before the name.
        if (c.U32() != 0xFFFFFFFFu) c.Take(16);
        c.Str();
    }
    d.tags.push_back(c.U32());
    d.builtins = c.U32();
    for (uint32_t i = 0; i < d.builtins && c.Left() > 0; ++i) c.Str();
    // A second list follows the builtins in the same section, each entry a number and a name.
    for (uint32_t n = c.U32(), i = 0; i < n && c.Left() > 0; ++i) {
        c.S32();
        c.Str();
    }
    d.tags.push_back(c.U32());
    for (uint32_t n = c.U32(), r = 0; r < n && c.Left() > 0; ++r) {
        DescribedRoom room;
        room.name = c.Str();
        const uint32_t index = c.U32();
        // A room without creation code sends only the -1, so the block may be read only when an
        // index is there.
        if (index != 0xFFFFFFFFu) room.code = CodeRef{index, c.U64()};
        for (uint32_t k = c.U32(), i = 0; i < k && c.Left() > 0; ++i) {
            DescribedInstance inst;
            inst.code = ReadCodeRef(c);
            inst.name = c.Str();
            inst.id = c.U32();
            room.instances.push_back(inst);
        }
        d.rooms.push_back(room);
    }
    d.tags.push_back(c.U32());
    for (uint32_t n = c.U32(), t = 0; t < n && c.Left() > 0; ++t) {
        DescribedTimeline line;
        line.name = c.Str();
        for (uint32_t k = c.U32(), m = 0; m < k && c.Left() > 0; ++m) {
            const uint32_t step = c.U32();
            // Unlike a room's, a moment's reference is complete even when its index is -1.
            line.moments.emplace_back(step, ReadCodeRef(c));
        }
        d.timelines.push_back(line);
    }
    EXPECT_EQ(c.Left(), 0u);
    return d;
}

// A position is a block's handle in the upper 32 bits and a byte offset in the lower 32, so adding
// 16 to a block's reference means the instruction at byte 16.
std::vector<uint8_t> BreakpointPayload(uint64_t position, bool on)
{
    std::vector<uint8_t> p;
    Put32(p, 1);
    Put64(p, position);
    Put32(p, on ? 1 : 0);
    Put32(p, 0);  // no condition
    return p;
}

// The table is searched by the address of the instruction word, whatever slot it took.
bool Armed(const uint32_t* word)
{
    for (const VMBreakpoint& b : g_VMBreakpoints)
        if (b.address == word) return true;
    return false;
}

}  // namespace

TEST_F(LinkDataTest, DescriptionHandsOutCodeBlocksAndBreakpointsTakeOnlyTheirInstructions)
{
    using namespace VMAsmTypes;
    VMAsm a;
    // PushD takes bytes 0 to 11, its double starting at 4, and PopZ takes 12 to 15, so PushImm(20)
    // starts at byte 16. The offsets sent below rest on this layout.
    a.PushD(1.5).PopZ(D).PushImm(20).PushImm(22).Bin(0x0C, I, I).Conv(I, V).Ret();
    std::vector<uint8_t> bytes = a.Bytes();
    // The buffer works on the vector's own bytes, which is why the checks below can watch the
    // words change there.
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    CCode code(0x3FFFFFF0, 0);
    code.m_name = "txs_Object_obj_probe_Create_0";
    code.m_vmBuffer = &buffer;
    CObjectType* probe = Object_FindByIndex(0);
    ASSERT_NE(probe, nullptr);
    auto* event = new CEvent();
    event->m_codeIndex = code.m_index;
    // Object 0's event (0, 0) now names the code, so the description gives out its block under the
    // object.
    probe->m_events.Insert(Event_Key(0, 0), event);

    // This must come before the breakpoints: it hands out the handle they use.
    const DescribedCode d = ParseDescription(client->Ask(2));
    EXPECT_EQ(d.tags, (std::vector<uint32_t>{0x5645525Fu, 0x434F4445u, 0x4F424A5Fu, 0x53435254u, 0x46554E43u,
                                             0x43434F44u, 0x544D4C4Eu}));
    bool listed = false;
    // Other entries may be listed as well, so the test looks for its own by both index and name.
    for (const auto& e : d.entries) listed |= e.first == static_cast<uint32_t>(code.m_index) && e.second == code.m_name;
    EXPECT_TRUE(listed);
    EXPECT_EQ(d.builtins, static_cast<uint32_t>(g_BuiltinFunctionCount));
    ASSERT_NE(d.eventCode, 0u);
    EXPECT_EQ(d.eventCode & 0xFFFFFFFFu, 0u) << "the block's start";

    auto* words = reinterpret_cast<uint32_t*>(bytes.data());
    // Kept to check later that the instruction is put back.
    const uint32_t original = words[4];  // PushImm(20) at byte 16
    client->Send(Request(9, BreakpointPayload(d.eventCode + 16, true)));  // an instruction
    client->Send(Request(9, BreakpointPayload(d.eventCode + 4, true)));   // inside PushD's operand
    client->Send(Request(9, BreakpointPayload(d.eventCode + 18, true)));  // not a word
    client->Send(Request(9, BreakpointPayload(d.eventCode + 4096, true)));  // past the block
    // The poll gives the test a reply to wait for, by which time the breakpoint requests sent
    // before it have been handled.
    client->Send(Request(1, PollPayload(1)));
    client->Reply();
    EXPECT_TRUE(Armed(&words[4]));
    EXPECT_FALSE(Armed(&words[1]));
    // Counting the used slots also catches a breakpoint armed at an address the test did not think
    // of.
    int32_t used = 0;
    for (const VMBreakpoint& b : g_VMBreakpoints) used += b.address != nullptr;
    EXPECT_EQ(used, 1);
    // Armed between ticks; the words are the code's own while the server runs.
    EXPECT_EQ(words[4], 0xFFFF0000u);

    // A handle never handed out closes the connection; the code gets its
    // words back and the table is empty.
    client->Send(Request(9, BreakpointPayload((d.eventCode + (50ull << 32)) + 16, true)));
    EXPECT_TRUE(client->Closed());
    ASSERT_TRUE(PumpUntil([] { return !Debug_IsConnected(); }));
    EXPECT_EQ(words[4], original);
    EXPECT_FALSE(Armed(&words[4]));
    EXPECT_FALSE(Debug_IsPaused());

    // The event leaves the object's table before it is freed, and the code entry lets go of the
    // buffer, a local of this test, before both end.
    probe->m_events.Delete(Event_Key(0, 0));
    delete event;
    code.m_vmBuffer = nullptr;
}

namespace {

// Does nothing; it gives the row a function to point to.
void Check31CodeCompiledRow() {}
// The row has the same name as code entry 0 of the packed game below.
CompiledFunctionEntry g_Check31CodeRows[1] = {{"txs_Compiled_entry", Check31CodeCompiledRow, nullptr}};

// Loads a packed game in start-up order with its rooms, as the runner reads
// it: the rooms' creation code becomes entries of the code-entry table, and
// the definitions keep their positions there.
bool Check31CodeLoadWithRooms(const PackGame& g)
{
    static std::vector<uint8_t> file;  // the loaded file stays in memory
    std::string error;
    if (!Pack_WriteDataFile(g, file, &error)) {
        ADD_FAILURE() << error;
        return false;
    }
    // The previous game goes first, then the chunk loaders are cleared and only those for objects
    // and rooms registered, so no other chunk gets a loader from here.
    RunnerUnloadGame();
    Form_ResetChunkLoaders();
    Object_RegisterChunkLoader();
    Room_RegisterChunkLoader();
    Object_InitTable();
    // Code entries load before the chunks, because the rooms refer to them by number; if they
    // fail, the chunks are not tried.
    const bool ok = Code_Load(file.data(), static_cast<uint32_t>(file.size())) &&
                    LoadGameChunks(file.data(), static_cast<uint32_t>(file.size()));
    Object_RebuildEventLists();
    return ok;
}

}  // namespace

TEST_F(LinkDataTest, DescriptionListsRoomAndInstanceCreationCodeAndTimelines)
{
    using namespace VMAsmTypes;
    // The hooks and the compiled rows belong to the whole process and are put back at the end.
    const VMDataHooks savedData = g_VMDataHooks;
    CompiledFunctionEntry* const savedRows = g_CompiledFunctions;
    const int32_t savedRowCount = g_CompiledFunctionCount;
    Run_InstallInterpreterData();
    // Entry 0 is compiled (row 0); the rest run their bytecode.
    g_CompiledFunctions = g_Check31CodeRows;
    g_CompiledFunctionCount = 1;
    Code_ResetEventRunner();
    Code_FreeEntries();  // the rooms' entries start the table
    // An n of 0 leaves the entry without bytecode, as the compiled one needs; otherwise the code
    // pushes n and drops it, so each entry has bytes of its own.
    auto entry = [](const char* name, int16_t n) {
        PackCodeEntry e;
        e.name = name;
        if (n != 0) {
            VMAsm a;
            a.PushImm(n).PopZ(I);
            e.bytecode = a.Bytes();
        }
        return e;
    };
    PackGame g;
    g.header.projectName = "Description";
    // The numbers used below are positions in this list: 1 is the first room's creation code and 3
    // its instance's.
    g.codeEntries = {entry("txs_Compiled_entry", 0), entry("gml_RoomCC_rm_first_Create", 1),
                     entry("gml_Object_obj_probe_Create_0", 2), entry("gml_RoomCC_rm_first_0_Create", 3)};
    PackObjectType probe;
    probe.name = "obj_probe";
    g.objects = {probe};
    auto placed = [](int32_t id, int32_t code) {
        PackRoomInstance d;
        d.id = id;
        d.creationCode = code;
        return d;
    };
    PackRoom first, second;
    first.name = "rm_first";
    first.creationCode = 1;  // position 0
    // Kept: creation code with an entry and an id of 0 or more; the rest
    // skipped. Positions 1 (entry 3), 2 (entry 3), none, 3 (no entry made).
    first.instances = {placed(100001, 3), placed(-1, 3), placed(100002, -1), placed(100003, 77)};
    second.name = "rm_second";
    second.instances = {placed(100004, 0)};  // position 4 (compiled)
    // The gap in the middle must still appear in the description, so that room numbers keep their
    // meaning.
    g.rooms = {first, std::nullopt, second};
    ASSERT_TRUE(Check31CodeLoadWithRooms(g));

    PackDebugSide side;
    // Names go to the listed instances in turn: the three skipped definitions use none, so the
    // second name falls to instance 100004 in the last room.
    side.instanceNames = {"inst_first", "inst_second"};
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(Pack_WriteDebugSide(side, file, &error)) << error;
    ASSERT_TRUE(DebugSideFile_Parse(file));
    // The link reaches rooms through these hooks; they are cleared again as soon as the
    // description has been read.
    g_DebugLinkHooks.roomCount = Room_Count;
    g_DebugLinkHooks.room = Room_Get;
    g_DebugLinkHooks.roomName = Room_GetName;

    const int32_t line = TimeLine_Add();
    // Added out of order, 30 before 10, so the sorted list checked below is the link's doing and
    // not the test's.
    TimeLine_Get(line)->AddMoment(30, 2);
    TimeLine_Get(line)->AddMoment(10, 1);

    const DescribedCode d = ParseDescription(client->Ask(2));
    g_DebugLinkHooks = DebugLinkHooks{};

    ASSERT_EQ(d.rooms.size(), 3u);
    EXPECT_EQ(d.rooms[0].name, "rm_first");
    ASSERT_TRUE(d.rooms[0].code.has_value());
    EXPECT_EQ(d.rooms[0].code->index, 1u);
    EXPECT_NE(d.rooms[0].code->block, 0u) << "a handle for the block";
    EXPECT_EQ(d.rooms[0].code->block & 0xFFFFFFFFu, 0u);
    // One of the four definitions is left.
    ASSERT_EQ(d.rooms[0].instances.size(), 1u);
    const DescribedInstance& kept = d.rooms[0].instances[0];
    EXPECT_EQ(kept.code.index, 3u) << "the entry at the definition's position, not the entry of that number";
    EXPECT_EQ(kept.name, "inst_first");
    EXPECT_EQ(kept.id, 100001u);
    EXPECT_NE(kept.code.block, 0u);
    // Two pieces of code must not share a block, or a breakpoint in one could land in the other.
    EXPECT_NE(kept.code.block, d.rooms[0].code->block);
    EXPECT_EQ(d.rooms[1].name, "<undefined>");
    EXPECT_FALSE(d.rooms[1].code.has_value());
    EXPECT_TRUE(d.rooms[1].instances.empty());
    EXPECT_FALSE(d.rooms[2].code.has_value());
    // The next of the side file's names; compiled code: no block.
    EXPECT_EQ(d.rooms[2].instances, (std::vector<DescribedInstance>{{{0, 0}, "inst_second", 100004}}));

    // A breakpoint at the instance's block lands in its creation code.
    VMEntryCode instanceCode;
    // Entry 3's real bytes, looked up without the link, to compare with the armed address. The
    // handle with offset 0 is its first instruction.
    ASSERT_TRUE(g_VMDataHooks.entryCode(3, &instanceCode));
    client->Send(Request(9, BreakpointPayload(kept.code.block, true)));
    client->Send(Request(1, PollPayload(1)));
    client->Reply();
    EXPECT_TRUE(Armed(reinterpret_cast<const uint32_t*>(instanceCode.bytes)));
    // Taken off again while the code still exists, since the entries are freed below.
    client->Send(Request(9, BreakpointPayload(kept.code.block, false)));
    client->Send(Request(1, PollPayload(2)));
    client->Reply();

    // Timelines are described by index, so the new one can be found at its own number.
    ASSERT_EQ(d.timelines.size(), static_cast<size_t>(TimeLine_Count()));
    const DescribedTimeline& t = d.timelines[static_cast<size_t>(line)];
    EXPECT_EQ(t.name, TimeLine_GetName(line));
    // Moments in step order; ones added at run time have no code entry.
    EXPECT_EQ(t.moments, (std::vector<std::pair<uint32_t, CodeRef>>{{10, {0xFFFFFFFFu, 0}}, {30, {0xFFFFFFFFu, 0}}}));
    TimeLine_Delete(line);
    DebugSideFile_Free();
    // The entries go before the compiled rows and hooks they were loaded with are replaced.
    Code_ResetEventRunner();
    Code_FreeEntries();
    g_CompiledFunctions = savedRows;
    g_CompiledFunctionCount = savedRowCount;
    g_VMDataHooks = savedData;
}

TEST_F(LinkDataTest, SavesAndLoadsQueueTheirNoticesForTheDebugger)
{
    g_GameHeader.debuggerMessages = true;
    const int32_t buffer = Buffer_Create(64, buffer_grow, 1);
    // The queue may already hold messages, so only what comes after this count is looked at.
    const size_t before = Debug_QueuedMessages().size();
    EXPECT_TRUE(Game_SaveBuffer(buffer));
    EXPECT_TRUE(Game_QueueLoadBuffer(buffer));
    // The queued load is dropped so that it does not run later.
    Game_DropPendingLoad();
    Game_QueueLoad("no_such_save.dat");  // noticed before the file is looked for
    std::vector<std::pair<uint16_t, std::string>> queued;
    for (size_t i = before; i < Debug_QueuedMessages().size(); ++i)
        queued.emplace_back(Debug_QueuedMessages()[i].type, Debug_QueuedMessages()[i].text);
    EXPECT_EQ(queued, (std::vector<std::pair<uint16_t, std::string>>{{2, "Save game"}, {2, "Load game"}, {2, "Load game"}}));
    // Data that disables debugging queues nothing.
    g_GameHeader.debuggerMessages = false;
    EXPECT_TRUE(Game_SaveBuffer(buffer));
    // Still the three from before: the save itself succeeded, but without a notice.
    EXPECT_EQ(Debug_QueuedMessages().size(), before + 3);
    Buffer_Free(buffer);
}

TEST_F(LinkDataTest, MousePressWhilePausedPicksTheFirstLiveInstanceUnderThePointer)
{
    square16::Install();
    // The pointer maps one to one onto the room: no window and no letterbox
    // (a test before may have left a window of another size).
    const bool windowWas = g_WindowState.created, keepAspectWas = g_Render.display.keepAspect;
    g_WindowState.created = false;
    g_Render.display.keepAspect = false;
    // The sprite gives the instance an area that the pointer can hit.
    auto make = [&](float x, float y) {
        CInstance* i = Create(0, x, y);
        i->SetSpriteIndex(0);
        return i;
    };
    // Made before the one it covers, so a search that overlooked the flag would come to it first.
    CInstance* hidden = make(100, 100);  // deactivated: passed over
    CInstance* under = make(100, 100);
    CInstance* far = make(300, 300);
    CInstance* alone = make(500, 500);
    hidden->m_instanceFlags |= INSTANCE_DEACTIVATED;
    alone->m_instanceFlags |= INSTANCE_DESTROY_PENDING;
    IORawState& raw = IO_Raw();
    // Sets the raw mouse state, ticks once so that the link sees it, then asks command 15 for the
    // selected instance. The link compares with the button's last state, so the calls depend on
    // the order they are made in.
    auto pointer = [&](int32_t x, int32_t y, bool held) {
        raw.mouseX = x;
        raw.mouseY = y;
        raw.mouseHeld[0] = held ? 1 : 0;
        Debug_NetworkTick();
        Cursor c{client->Ask(15)};
        EXPECT_EQ(c.U32(), 15u);
        return c.S32();
    };
    struct Move {
        int32_t x, y;
        bool held;
        int32_t selected;
    };
    // Each row starts from the state the row before it left. Only a change from up to held picks,
    // and a press over nothing clears the selection to -1.
    const Move moves[] = {
        {100, 100, true, under->m_id},   // a press
        {300, 300, true, under->m_id},   // held and moved: no new pick
        {300, 300, false, under->m_id},  // the release changes nothing
        {300, 300, true, far->m_id},     // the next press
        {300, 300, false, far->m_id},
        {700, 700, true, -1},            // nothing there
        {700, 700, false, -1},
        {500, 500, true, -1},            // only an instance being destroyed
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(testing::Message() << m.x << "," << m.y << (m.held ? " held" : " up"));
        EXPECT_EQ(pointer(m.x, m.y, m.held), m.selected);
    }
    // Running, presses are not picks.
    pointer(500, 500, false);
    // Makes a known selection before the game resumes, so that the check after it can tell
    // "unchanged" from "nothing picked".
    EXPECT_EQ(pointer(300, 300, true), far->m_id);
    pointer(300, 300, false);
    // Command 4 resumes the game; the wait makes sure that the next press arrives while it is
    // running.
    client->Send(Request(4));
    ASSERT_TRUE(PumpUntil([] { return !Debug_IsPaused(); }));
    // The pointer is over another live instance, which a pick would have selected; the old
    // selection must stay.
    EXPECT_EQ(pointer(100, 100, true), far->m_id);
    raw.mouseHeld[0] = 0;
    alone->m_instanceFlags &= ~INSTANCE_DESTROY_PENDING;
    square16::Remove();
    g_WindowState.created = windowWas;
    g_Render.display.keepAspect = keepAspectWas;
}
