// The debugger link at its edges: long texts queued for the debugger with
// characters of more than one byte, the source lines of "#line" markers
// that name files in such characters, a resume served while a modal dialog
// holds the game, variables numbered in a game description whose names
// leave gaps, console lines another thread writes while the link ends, and
// buffer and list pages read while a native library's thread grows them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "LinkClient.h"
#include "LinkGame.h"
#include "TestValues.h"
#include "core/Variable_Names.h"
#include "data/Header.h"
#include "debug/Debug_Link.h"
#include "debug/Debug_LinkLines.h"
#include "library/Buffer_Manager.h"
#include "library/DsList.h"
#include "net/Net_Table.h"
#include "runner/Run_Extensions.h"

using namespace link_test;

namespace Ck42Link {

struct Ck42Link_Server : ::testing::Test {
    GameHeader savedHeader = g_GameHeader;
    void SetUp() override
    {
        Network_Init();
        Debug_LinkReset();
        Debug_LinkWireHooks();
        g_GameHeader.version2 = true;
        g_GameHeader.debuggerMessages = true;
        g_NetSettings.allInterfaces = false;
    }
    void TearDown() override
    {
        Debug_LinkReset();
        g_GameHeader = savedHeader;
    }
};

// Whether every character of the text is whole UTF-8.
bool WholeUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<uint8_t>(s[i]);
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// A debug message longer than a queued message may be reaches the debugger
// cut before a character, never inside one; an ASCII one keeps 511 bytes.
TEST_F(Ck42Link_Server, LongMessageIsCutBeforeACharacter)
{
    EnterBuiltinArea(BUILTIN_AREA_MISC);
    Debug_LinkWireHooks();
    ASSERT_TRUE(Debug_LinkStart(0, nullptr, 0));
    Client c(Debug_LinkPort());
    ASSERT_TRUE(c.Login());
    ConsoleCapture capture;

    struct Case {
        std::string text;
        std::string queued;
    };
    std::string twoByte, threeByte;
    for (int i = 0; i < 300; ++i) twoByte += "\xC3\xA9";  // e acute
    for (int i = 0; i < 200; ++i) threeByte += "\xE2\x82\xAC";  // euro sign
    const Case cases[] = {
        {twoByte, twoByte.substr(0, 510)},
        {"x" + threeByte, "x" + threeByte.substr(0, 510)},
        {"xy" + threeByte, "xy" + threeByte.substr(0, 507)},
        {std::string(600, 'a'), std::string(511, 'a')},
    };
    for (const Case& k : cases) {
        RValue r = CallBuiltin("show_debug_message", {testval::Str(k.text.c_str())});
        RValue_Release(&r);
    }
    const std::vector<uint8_t> reply = c.Ask(1, PollPayload(1, 0));
    Cursor cur{reply};
    ASSERT_EQ(cur.U32(), 1u);
    const Status s = ParseStatus(cur);
    ASSERT_EQ(s.messages.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(s.messages[i].first, 1) << i;
        EXPECT_TRUE(WholeUtf8(s.messages[i].second)) << i;
        EXPECT_EQ(s.messages[i].second, cases[i].queued) << i;
    }
}

// A "#line" marker's file name keeps the bytes it was written in, characters
// of more than one byte and bytes that are no UTF-8 alike.
TEST(Ck42Link_Lines, MarkerFileNameKeepsItsBytes)
{
    struct Case {
        const char* text;
        int32_t position;  // of the "c" on the line after the marker
        const char* file;
    };
    const Case cases[] = {
        {"a\n #line caf\xC3\xA9.gml 10\nc", 21, "caf\xC3\xA9.gml"},
        {"a\n #line \xE2\x82\xAC/\xF0\x9F\x99\x82 10\nc", 16, "\xE2\x82\xAC/\xF0\x9F\x99\x82"},
        {"a\n #line x\xFFy 10\nc", 16, "x\xFFy"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        const DebugLineEntry entry{0, k.position};
        std::string file;
        EXPECT_EQ(Debug_GetSourceLine(&entry, k.text, &file), 11);
        EXPECT_EQ(file, k.file);
    }
}

// What the window's raise saw: how often it ran, and on which thread.
struct Ck42LinkRaises {
    std::atomic<int32_t> count{0};
    std::atomic<bool> offMainThread{false};
    std::thread::id main;
};
Ck42LinkRaises g_Ck42LinkRaises;

// A resume served by the keep-alive thread while a modal dialog holds the
// main thread does not touch the window from that thread (nor raise the game
// over its own dialog): the game's window comes to the front once the dialog
// has closed, on the main thread.
TEST_F(Ck42Link_Server, ResumeDuringAModalDialogRaisesTheWindowAfterIt)
{
    g_Ck42LinkRaises.count = 0;
    g_Ck42LinkRaises.offMainThread = false;
    g_Ck42LinkRaises.main = std::this_thread::get_id();
    g_DebugLinkHooks.raiseWindow = [] {
        ++g_Ck42LinkRaises.count;
        if (std::this_thread::get_id() != g_Ck42LinkRaises.main) g_Ck42LinkRaises.offMainThread = true;
    };
    ASSERT_TRUE(Debug_LinkStart(0, nullptr, 0));
    Client c(Debug_LinkPort());
    ASSERT_TRUE(c.Login());
    c.Send(Request(3));
    ASSERT_TRUE(PumpUntil([] { return Debug_IsPaused(); }));

    c.pump = false;  // the main thread is inside the dialog from here
    Debug_BeginModal();
    c.Send(Request(4));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Debug_IsPaused() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(Debug_IsPaused());
    // A status poll answered after the resume: the keep-alive thread is
    // done with it.
    c.Ask(1, PollPayload(1));
    EXPECT_EQ(g_Ck42LinkRaises.count.load(), 0) << "raised while the dialog is open";
    Debug_EndModal();
    c.pump = true;
    EXPECT_FALSE(g_Ck42LinkRaises.offMainThread.load());
    EXPECT_EQ(g_Ck42LinkRaises.count.load(), 1);

    // Paused again and resumed during a dialog, then paused once more before
    // it closes: the game stands, and its window stays where it is.
    c.Send(Request(3));
    ASSERT_TRUE(PumpUntil([] { return Debug_IsPaused(); }));
    c.pump = false;
    Debug_BeginModal();
    c.Send(Request(4));
    c.Ask(1, PollPayload(2));
    c.Send(Request(3));
    c.Ask(1, PollPayload(3));
    EXPECT_TRUE(Debug_IsPaused());
    Debug_EndModal();
    c.pump = true;
    EXPECT_FALSE(g_Ck42LinkRaises.offMainThread.load());
    EXPECT_EQ(g_Ck42LinkRaises.count.load(), 1);
}

// The variable names of a game description (command 2), by id.
std::map<int32_t, std::string> Ck42LinkDescribedNames(const std::vector<uint8_t>& reply)
{
    std::map<int32_t, std::string> names;
    Cursor c{reply};
    EXPECT_EQ(c.U32(), 2u);
    c.Take(12);  // "VER_", 17, platform
    EXPECT_EQ(c.U32(), 0x434F4445u);
    for (uint32_t n = c.U32(), i = 0; i < n && c.Left() > 0; ++i) {
        c.U32();
        c.Str();
    }
    EXPECT_EQ(c.U32(), 0x4F424A5Fu);
    for (uint32_t types = c.U32(), t = 0; t < types && c.Left() > 0; ++t) {
        c.Take(24);
        c.Str();
        for (uint32_t type = 0; type < 15; ++type)
            for (uint32_t events = c.U32(), e = 0; e < events && c.Left() > 0; ++e) {
                c.Take(16);
                c.Str();
            }
    }
    EXPECT_EQ(c.U32(), 0x53435254u);
    for (uint32_t n = c.U32(), i = 0; i < n && c.Left() > 0; ++i) {
        if (c.U32() != 0xFFFFFFFFu) c.Take(16);
        c.Str();
    }
    EXPECT_EQ(c.U32(), 0x46554E43u);
    for (uint32_t n = c.U32(), i = 0; i < n && c.Left() > 0; ++i) c.Str();
    for (uint32_t n = c.U32(), i = 0; i < n && c.Left() > 0; ++i) {
        const int32_t id = c.S32();
        names[id] = c.Str();
    }
    return names;
}

struct Ck42Link_Names : LinkGameTest {
    void TearDown() override
    {
        LinkGameTest::TearDown();
        // The names this test entered go with the game's.
        Variable_Names_Free();
    }
};

// Variable names with a gap among their ids (the compiled-code link numbers
// names itself): a variable named at run time takes the gap, after the
// description was sent. A variable travels by number only when the
// description named that number, otherwise by name.
TEST_F(Ck42Link_Names, AVariableInAGapOfTheDescribedIdsTravelsByName)
{
    CInstance* inst = Create(0, 0, 0);
    RValue one;
    RValue_InitReal(&one, 1);
    RValue_Assign(inst->FindOrAllocValue("ck42_before"), &one);
    const int32_t before = Code_Variable_Find("ck42_before");
    ASSERT_GE(before, 100000);
    // Three unnamed ids, then a named one.
    const int32_t after = before + 4;
    ASSERT_EQ(Code_Variable_LinkComplete("ck42_after", after), after);
    RValue_Assign(inst->SlotById(after), &one);

    const std::map<int32_t, std::string> described = Ck42LinkDescribedNames(client->Ask(2));
    ASSERT_EQ(described.count(before), 1u);
    EXPECT_EQ(described.at(after), "ck42_after");
    EXPECT_EQ(described.count(before + 1), 0u);

    // Named now: it takes the first unnamed id.
    RValue_Assign(inst->FindOrAllocValue("ck42_fresh"), &one);
    ASSERT_EQ(Code_Variable_Find("ck42_fresh"), before + 1);

    std::vector<uint8_t> p;
    Put32(p, 1);
    Put32(p, static_cast<uint32_t>(inst->m_id));
    const std::vector<uint8_t> reply = client->Ask(7, p);
    Cursor c{reply};
    ASSERT_EQ(c.U32(), 7u);
    ASSERT_EQ(c.U32(), 1u);
    ASSERT_EQ(c.S32(), inst->m_id);
    ASSERT_EQ(c.U32(), 1u);
    c.Take(4 * (2 + 54 + 18 + 5 + 1));
    EXPECT_EQ(c.U32() & 0xFFFFFFu, static_cast<uint32_t>(VALUE_UNDEFINED));  // sequence instance
    std::map<std::string, int32_t> seen;  // each variable's name as the debugger learns it
    for (uint32_t n = c.U32(), i = 0; i < n && c.Left() > 0; ++i) {
        const int32_t id = c.S32();
        std::string name;
        if (id == -1) {
            name = c.Str();
        } else {
            EXPECT_EQ(described.count(id), 1u) << "id " << id << " was not in the description";
            name = described.count(id) ? described.at(id) : "?";
        }
        seen[name] = id;
        EXPECT_EQ(c.U32() & 0xFFFFFFu, static_cast<uint32_t>(VALUE_NUMBER));
        EXPECT_EQ(c.F64(), 1.0);
    }
    EXPECT_EQ(c.Left(), 0u);
    EXPECT_EQ(seen.count("ck42_fresh"), 1u);
    EXPECT_EQ(seen.count("ck42_before"), 1u);
    EXPECT_EQ(seen.count("ck42_after"), 1u);
}

// The link ends with its game while a worker thread (a web-socket client's,
// a loader's) still writes console lines into the text kept for the
// debugger: the line goes in whole before the text goes, or after it into a
// new one, never into the text being freed.
TEST_F(Ck42Link_Server, ConsoleLinesFromAnotherThreadWhileTheLinkEnds)
{
    std::atomic<bool> stop{false};
    std::atomic<int32_t> lines{0};
    const std::string line(200, 'w');
    std::thread worker([&] {
        while (!stop.load()) {
            Debug_ConsoleOutput(line.c_str());
            ++lines;
        }
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    int32_t resets = 0;
    while (std::chrono::steady_clock::now() < until || resets < 200) {
        Debug_LinkReset();
        Debug_LinkWireHooks();
        ++resets;
    }
    stop = true;
    worker.join();
    EXPECT_GT(lines.load(), 0);
    EXPECT_EQ(Debug_ConsoleLength() % 200, 0) << "lines kept whole";
}

// A native library's thread copying into a grow buffer (the interface's
// buffer copy, which waits for the frame boundary) moves the buffer's bytes
// to a new block as it grows; the debugger's page of that buffer, served
// between frames, is read from one block or the other, never a freed one.
TEST_F(Ck42Link_Server, BufferPagesWhileALibraryThreadGrowsTheBuffer)
{
    ASSERT_TRUE(Debug_LinkStart(0, nullptr, 0));
    Client c(Debug_LinkPort());
    ASSERT_TRUE(c.Login());
    const int32_t index = Buffer_Create(1024, buffer_grow, 1);
    ASSERT_GE(index, 0);
    using Copy = int32_t (*)(int32_t, int32_t, const uint8_t*, int32_t, bool, bool);
    const auto copy = reinterpret_cast<Copy>(Run_ExtensionInterface().entries[52]);
    ASSERT_NE(copy, nullptr);
    std::atomic<bool> stop{false};
    std::thread library([&] {
        const std::vector<uint8_t> bytes(64, 0x5A);
        for (int32_t at = 1024; !stop.load() && at < (4 << 20); at += 64)
            copy(index, at, bytes.data(), static_cast<int32_t>(bytes.size()), true, false);
    });
    std::vector<uint8_t> p;
    Put32(p, 1);
    Put32(p, static_cast<uint32_t>(index));
    Put32(p, 0x7FFFFFFFu);  // past the end: the last page
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    int32_t pages = 0;
    while (std::chrono::steady_clock::now() < until) {
        const std::vector<uint8_t> reply = c.Ask(16, p);
        Cursor cur{reply};
        ASSERT_EQ(cur.U32(), 16u);
        ASSERT_EQ(cur.U32(), 1u);
        ASSERT_EQ(cur.S32(), index);
        cur.Take(20);
        const uint32_t count = cur.U32();
        ASSERT_LE(count, 1024u);
        ++pages;
    }
    stop = true;
    library.join();
    EXPECT_GT(pages, 0);
    Buffer_Free(index);
}

// The same for a ds_list a native library's thread makes and fills (the
// interface's list entries, which take the data-structure lock): a page of it
// is read whole from the list as it stands, never from items being moved.
// Pages of a ds_list read while a library's thread makes lists and fills
// them through one of the interface's list adds (each element -1).
void Ck42Link_ListPagesWhileFilled(const std::function<void(int32_t)>& addMinusOne)
{
    ASSERT_TRUE(Debug_LinkStart(0, nullptr, 0));
    Client c(Debug_LinkPort());
    ASSERT_TRUE(c.Login());
    using Create = int32_t (*)();
    const auto create = reinterpret_cast<Create>(Run_ExtensionInterface().entries[56]);
    ASSERT_NE(create, nullptr);
    std::atomic<int32_t> current{create()};
    std::vector<int32_t> made{current.load()};
    std::atomic<bool> stop{false};
    std::thread library([&] {
        for (int32_t round = 0; !stop.load() && round < 200; ++round) {
            const int32_t list = round == 0 ? current.load() : create();
            if (round > 0) made.push_back(list);
            current = list;
            for (int32_t i = 0; !stop.load() && i < 3000; ++i) addMinusOne(list);
        }
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    int32_t pages = 0;
    while (std::chrono::steady_clock::now() < until) {
        std::vector<uint8_t> p;
        Put32(p, 1);
        Put32(p, 0);  // ds_list
        Put32(p, static_cast<uint32_t>(current.load()));
        Put32(p, 0);
        const std::vector<uint8_t> reply = c.Ask(13, p);
        Cursor cur{reply};
        ASSERT_EQ(cur.U32(), 13u);
        ASSERT_EQ(cur.U32(), 1u);
        cur.Take(12);
        cur.U32();  // size
        const uint32_t count = cur.U32();
        ASSERT_LE(count, 50u);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t kind = cur.U32() & 0xFFFFu;
            if (kind == static_cast<uint32_t>(VALUE_INT64)) {
                EXPECT_EQ(static_cast<int64_t>(cur.U64()), -1) << "element " << i;
                continue;
            }
            ASSERT_EQ(kind, static_cast<uint32_t>(VALUE_NUMBER)) << "element " << i;
            EXPECT_EQ(cur.F64(), -1.0);
        }
        ++pages;
    }
    stop = true;
    library.join();
    EXPECT_GT(pages, 0);
    for (int32_t list : made) DsList_DestroyIndex(list);
}

TEST_F(Ck42Link_Server, ListPagesWhileALibraryThreadFillsTheList)
{
    using AddMap = void (*)(int32_t, int32_t);
    const auto add = reinterpret_cast<AddMap>(Run_ExtensionInterface().entries[58]);
    ASSERT_NE(add, nullptr);
    Ck42Link_ListPagesWhileFilled([add](int32_t list) { add(list, -1); });
}

TEST_F(Ck42Link_Server, ListPagesWhileALibraryThreadAddsInt64s)
{
    using AddInt64 = void (*)(int32_t, int64_t);
    const auto add = reinterpret_cast<AddInt64>(Run_ExtensionInterface().entries[66]);
    ASSERT_NE(add, nullptr);
    Ck42Link_ListPagesWhileFilled([add](int32_t list) { add(list, -1); });
}

}  // namespace Ck42Link
