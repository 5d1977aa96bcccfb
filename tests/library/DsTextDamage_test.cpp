// Texts of lists, stacks, queues, priority queues and grids holding nested
// arrays, strings and integers, read back cut at every length and with digits
// changed at random, in each of the three format versions and the legacy
// record form. Whatever the reader accepts must leave a structure that writes
// a text which reads back to the same text, and stay usable.
#include <string>
#include <vector>

#include "DsTestUtil.h"
#include "core/Array.h"

using namespace ds_test;

namespace {

struct Check24Ds_TextDamage : QuietDsTest {
    uint32_t seed = 4242;
    uint32_t Rand(uint32_t n)
    {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    }
};

V Check24Ds_TextDamage_Array(std::vector<V> items)
{
    V a;
    RefArray* array = RValue_InitArray(&a.v);
    Array_Resize(array, static_cast<int32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) RValue_Assign(Array_ItemPtr(array, static_cast<int32_t>(i)), &items[i].v);
    return a;
}

std::string Check24Ds_TextDamage_Fn(const std::string& kind, const char* verb) { return "ds_" + kind + "_" + verb; }

V Check24Ds_TextDamage_Create(const std::string& kind)
{
    if (kind == "grid") return Call("ds_grid_create", {V(1), V(1)});
    return Call(Check24Ds_TextDamage_Fn(kind, "create").c_str());
}

// A structure of the kind holding nested arrays among other values.
V Check24Ds_TextDamage_Sample(const std::string& kind)
{
    V h = kind == "grid" ? Call("ds_grid_create", {V(2), V(3)}) : Check24Ds_TextDamage_Create(kind);
    V array = Check24Ds_TextDamage_Array(
        {V(1), V("ab"), Check24Ds_TextDamage_Array({V(2.5), V("x")}), V::Int64(7), V::Int32(3), V(true)});
    for (int i = 0; i < 4; ++i) {
        if (kind == "list") Call("ds_list_add", {h, array, V("s")});
        if (kind == "stack") Call("ds_stack_push", {h, array, V(i)});
        if (kind == "queue") Call("ds_queue_enqueue", {h, array, V(i)});
        if (kind == "priority") Call("ds_priority_add", {h, array, V(i)});
        if (kind == "grid") Call("ds_grid_set", {h, V(i % 2), V(i % 3), array});
    }
    if (kind == "queue") Call("ds_queue_dequeue", {h});
    return h;
}

// Reads text into a fresh structure and checks what came of it.
void Check24Ds_TextDamage_Check(const std::string& kind, const std::string& text, int legacy)
{
    V dst = Check24Ds_TextDamage_Create(kind);
    const std::string before = Call(Check24Ds_TextDamage_Fn(kind, "write").c_str(), {dst}).Text();
    CallRow(Check24Ds_TextDamage_Fn(kind, "read").c_str(), {dst, V(text.c_str()), V(legacy)});
    const std::string written = Call(Check24Ds_TextDamage_Fn(kind, "write").c_str(), {dst}).Text();
    if (written != before) {
        V again = Check24Ds_TextDamage_Create(kind);
        Call(Check24Ds_TextDamage_Fn(kind, "read").c_str(), {again, V(written.c_str())});
        EXPECT_EQ(Call(Check24Ds_TextDamage_Fn(kind, "write").c_str(), {again}).Text(), written) << "read from " << text;
    }
    // The structure stays usable.
    if (kind == "list") Call("ds_list_sort", {dst, V(true)});
    if (kind == "stack") Call("ds_stack_push", {dst, V(1)});
    if (kind == "queue") {
        Call("ds_queue_dequeue", {dst});
        Call("ds_queue_enqueue", {dst, V(1)});
    }
    if (kind == "priority") Call("ds_priority_delete_max", {dst});
    if (kind == "grid") Call("ds_grid_shuffle", {dst});
    DS_FreeAll();
}

}  // namespace

TEST_F(Check24Ds_TextDamage, CutAndChangedTextsReadToSoundStructures)
{
    for (const char* k : {"list", "stack", "queue", "priority", "grid"}) {
        const std::string kind = k;
        SCOPED_TRACE(kind);
        const std::string written = [&] {
            V sample = Check24Ds_TextDamage_Sample(kind);
            const std::string t = Call(Check24Ds_TextDamage_Fn(kind, "write").c_str(), {sample}).Text();
            DS_FreeAll();
            return t;
        }();
        ASSERT_GT(written.size(), 8u);
        for (char version : {'1', '2', '3'}) {
            // The version's low byte ends in 3 (103 = 0x67 ... 603 = 0x25B): set the form.
            const int low = std::stoi(written.substr(0, 2), nullptr, 16) - 3 + (version - '0');
            std::string text = written;
            const char* digits = "0123456789ABCDEF";
            text[0] = digits[(low >> 4) & 15];
            text[1] = digits[low & 15];
            for (size_t cut = 0; cut <= text.size(); ++cut)
                for (int legacy = 0; legacy < 2; ++legacy) Check24Ds_TextDamage_Check(kind, text.substr(0, cut), legacy);
            for (int trial = 0; trial < 600; ++trial) {
                std::string changed = text;
                for (uint32_t n = 1 + Rand(3); n > 0; --n) changed[Rand(static_cast<uint32_t>(changed.size()))] = digits[Rand(16)];
                Check24Ds_TextDamage_Check(kind, changed, trial & 1);
            }
        }
    }
}
