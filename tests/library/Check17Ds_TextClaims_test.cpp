// The read built-ins of stacks, queues, priority queues and grids given texts
// whose arrays, nested one in another, each claim nearly the whole rest of
// the text: together they promise far more values than the text holds.
#include <string>
#include <vector>

#include "DsTestUtil.h"
#include "core/Array.h"
#include "platform/MemoryManager.h"

using namespace ds_test;

namespace {

struct Check17DsTextClaims : DsTest {};

void Check17DsClaims_Put(std::string& hex, uint32_t v)
{
    static const char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < 4; ++i) {
        const auto b = static_cast<uint8_t>(v >> (8 * i));
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
}

// The header words, then 64 arrays one inside the other, each claiming what
// is left of `decoded` stream bytes after its own length, then undefined
// values (4 bytes each) up to that size.
std::string Check17DsClaims_Text(const std::vector<uint32_t>& header, uint32_t decoded)
{
    std::string hex;
    for (uint32_t word : header) Check17DsClaims_Put(hex, word);
    for (uint32_t level = 0; level < 64; ++level) {
        Check17DsClaims_Put(hex, 2);  // array
        const uint32_t after = decoded - static_cast<uint32_t>(hex.size() / 2) - 4;
        Check17DsClaims_Put(hex, after / 4 - 1);
    }
    while (hex.size() < 2 * static_cast<size_t>(decoded)) hex += "05000000";
    return hex;
}

}  // namespace

// Each array alone fits the rest of the text, so each was made at its full
// length (64 blocks the size of the text four times over) and the values
// missing at the end read as 0: a 2 MB text became 256 MB of arrays. The
// claims now share the text: it is refused whole, the structure keeps what
// it held, and what is allocated stays near the size of the text.
TEST_F(Check17DsTextClaims, NestedArraysTogetherClaimingMoreThanTheTextAreRefused)
{
    constexpr uint32_t kDecoded = 1u << 20;
    const struct {
        const char* create;
        const char* read;
        const char* write;
        std::vector<uint32_t> header;
    } cases[] = {
        {"ds_stack_create", "ds_stack_read", "ds_stack_write", {103, 1}},
        {"ds_queue_create", "ds_queue_read", "ds_queue_write", {203, 1, 0, 1}},
        {"ds_priority_create", "ds_priority_read", "ds_priority_write", {503, 1}},
        {"ds_grid_create", "ds_grid_read", "ds_grid_write", {603, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        V ds = std::string(c.create) == "ds_grid_create" ? Call(c.create, {V(1), V(1)}) : Call(c.create);
        if (std::string(c.create) == "ds_grid_create") Call("ds_grid_set", {ds, V(0), V(0), V("kept")});
        else if (std::string(c.create) == "ds_priority_create") Call("ds_priority_add", {ds, V("kept"), V(1)});
        else if (std::string(c.create) == "ds_queue_create") Call("ds_queue_enqueue", {ds, V("kept")});
        else Call("ds_stack_push", {ds, V("kept")});
        const std::string before = Call(c.write, {ds}).Text();
        const V text(Check17DsClaims_Text(c.header, kDecoded).c_str());

        uint64_t used = 0, spare = 0, peakBefore = 0, peakAfter = 0;
        MemoryManager::GetHeapUsage(&used, &spare, &peakBefore);
        CaptureRelease release;
        Call(c.read, {ds, text});
        MemoryManager::GetHeapUsage(&used, &spare, &peakAfter);

        EXPECT_NE(release.Text().find("the text is damaged or cut short, nothing was read"), std::string::npos)
            << release.Text();
        const std::string after = Call(c.write, {ds}).Text();
        EXPECT_TRUE(after == before) << "a text of " << after.size() << " characters";
        EXPECT_LT(peakAfter, peakBefore + (32u << 20));
    }
}

// Nested arrays that the text does hold still read back whole, in every kind.
TEST_F(Check17DsTextClaims, NestedArraysTheTextHoldsStillReadBack)
{
    V inner;
    RefArray* a = RValue_InitArray(&inner.v);
    Array_Resize(a, 2);
    RValue_InitReal(Array_ItemPtr(a, 0), 2);
    RValue_InitString(Array_ItemPtr(a, 1), "x");
    V outer;
    RefArray* b = RValue_InitArray(&outer.v);
    Array_Resize(b, 3);
    RValue_InitReal(Array_ItemPtr(b, 0), 1);
    RValue_CopyConstruct(Array_ItemPtr(b, 1), &inner.v);
    RValue_InitUndefined(Array_ItemPtr(b, 2));

    V s = Call("ds_stack_create"), q = Call("ds_queue_create"), p = Call("ds_priority_create");
    V g = Call("ds_grid_create", {V(2), V(1)});
    Call("ds_stack_push", {s, outer, V(3), outer});
    Call("ds_queue_enqueue", {q, outer, outer});
    Call("ds_priority_add", {p, outer, outer});
    Call("ds_priority_add", {p, V(4), outer});
    Call("ds_grid_set", {g, V(0), V(0), outer});
    Call("ds_grid_set", {g, V(1), V(0), outer});
    const struct {
        V ds;
        const char* create;
        const char* read;
        const char* write;
    } cases[] = {
        {s, "ds_stack_create", "ds_stack_read", "ds_stack_write"},
        {q, "ds_queue_create", "ds_queue_read", "ds_queue_write"},
        {p, "ds_priority_create", "ds_priority_read", "ds_priority_write"},
        {g, "ds_grid_create", "ds_grid_read", "ds_grid_write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.write);
        const V text = Call(c.write, {c.ds});
        V copy = std::string(c.create) == "ds_grid_create" ? Call(c.create, {V(1), V(1)}) : Call(c.create);
        Call(c.read, {copy, text});
        EXPECT_EQ(Call(c.write, {copy}).Text(), text.Text());
    }
}
