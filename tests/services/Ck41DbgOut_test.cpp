// Edges of the event and debug-output built-ins: event_perform_async given a
// sub-kind that no int32 holds; long debug texts of characters of several
// bytes.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "ServicesTestUtil.h"
#include "Builtins.h"
#include "core/Code_Function.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Kinds.h"
#include "objects/Event_Steps.h"

namespace Ck41DbgOut {

using ds_test::Call;
using ds_test::V;

// The sub-kinds of the system event the room's sequences are told of.
std::vector<int32_t> g_systemEvents;
void RecordSequenceEvent(CRoom*, int32_t, int32_t sub) { g_systemEvents.push_back(sub); }

struct Ck41DbgOutAsync : ds_test::DsTest {
    void (*savedDispatch)(CRoom*, int32_t, int32_t) = nullptr;
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("event_perform_async") < 0) EnterBuiltinArea(BUILTIN_AREA_MISC);
        savedDispatch = g_pSequenceDispatchObjectEvent;
        g_pSequenceDispatchObjectEvent = RecordSequenceEvent;
        g_systemEvents.clear();
        Async_ClearRequests();
    }
    void TearDown() override
    {
        Async_ClearRequests();
        g_pSequenceDispatchObjectEvent = savedDispatch;
        DsTest::TearDown();
    }
};

// 2^32 + 75 is no sub-kind (its low word is the system event's): no event
// runs, and the map goes to the queue and is destroyed as for any sub-kind
// that names no event (100 here).
TEST_F(Ck41DbgOutAsync, ASubKindNoInt32HoldsRaisesNoEvent)
{
    constexpr double kSystem = ASYNC_SYSTEM_EVENT;
    const double wrapsToSystem = 4294967296.0 + kSystem;
    std::vector<V> kinds = {V(wrapsToSystem), V::Int64((int64_t{1} << 32) + ASYNC_SYSTEM_EVENT),
                            V(-4294967296.0 + kSystem), V(std::numeric_limits<double>::quiet_NaN()),
                            V(std::numeric_limits<double>::infinity()), V(100)};
    for (size_t k = 0; k < kinds.size(); ++k) {
        SCOPED_TRACE(k);
        g_systemEvents.clear();
        V map = Call("ds_map_create");
        ASSERT_NE(DsMap_Get(map.Index()), nullptr);
        Call("event_perform_async", {kinds[k], map});
        Http_ProcessResponses();
        EXPECT_TRUE(g_systemEvents.empty());
        EXPECT_EQ(DsMap_Get(map.Index()), nullptr);
        EXPECT_EQ(Async_PendingCount(), 0);
    }
    // The system event itself still runs.
    g_systemEvents.clear();
    V map = Call("ds_map_create");
    Call("event_perform_async", {V(ASYNC_SYSTEM_EVENT), map});
    Http_ProcessResponses();
    EXPECT_EQ(g_systemEvents.size(), 1u);
    EXPECT_EQ(DsMap_Get(map.Index()), nullptr);
}

// A text longer than one piece is written in pieces of at most 1,023 bytes,
// each cut before a character: no piece ends in the first bytes of a
// character whose rest begins the next (a piece on its own, as the
// debugger link may keep it when its text is full, holds whole characters).
struct Ck41DbgOutText : services_test::ServicesTest {};

TEST_F(Ck41DbgOutText, LongTextPiecesHoldWholeCharacters)
{
    struct Case {
        const char* label;
        std::string text;
    };
    std::string twoBytes = "a";  // byte 1,023 falls inside a two-byte character
    for (int i = 0; i < 1500; ++i) twoBytes += "\xC3\xA9";
    std::string fourBytes;  // and inside four-byte characters at every cut
    for (int i = 0; i < 700; ++i) fourBytes += "\xF0\x9F\x98\x80";
    std::string threeBytes = "ab";
    for (int i = 0; i < 1200; ++i) threeBytes += "\xE2\x82\xAC";
    const Case cases[] = {{"two", twoBytes}, {"four", fourBytes}, {"three", threeBytes}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        services_test::ConsoleSwap release(g_pReleaseConsole);
        Call("show_debug_message", {V(c.text.c_str())});
        const std::vector<std::string>& pieces = release.console.pieces;
        ASSERT_GE(pieces.size(), 2u);
        EXPECT_EQ(release.console.All(), c.text + "\n");
        for (size_t i = 0; i < pieces.size(); ++i) {
            SCOPED_TRACE(i);
            const std::string& p = pieces[i];
            EXPECT_LE(p.size(), i + 1 < pieces.size() ? 1023u : 1024u);
            EXPECT_NE(static_cast<unsigned char>(p.front()) & 0xC0, 0x80) << "starts inside a character";
            // The piece's last character is whole: its lead byte's length fits.
            size_t lead = p.size() - (i + 1 < pieces.size() ? 1 : 2);
            while (lead > 0 && (static_cast<unsigned char>(p[lead]) & 0xC0) == 0x80) --lead;
            const unsigned char first = static_cast<unsigned char>(p[lead]);
            const size_t bytes = first < 0x80 ? 1 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
            EXPECT_EQ(lead + bytes, p.size() - (i + 1 < pieces.size() ? 0 : 1)) << "ends inside a character";
        }
    }
}

}  // namespace Ck41DbgOut
