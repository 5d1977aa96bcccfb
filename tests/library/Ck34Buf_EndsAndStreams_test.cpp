// Buffers seen from game code at their ends and with damaged streams:
// - a typed value written where it does not fit fails in a fixed buffer,
//   reads back across the end of a wrap buffer as it would anywhere else, and
//   is refused outright by a fast buffer for every type but unsigned bytes;
// - a compressed span of every kind of buffer inflates back to its bytes in
//   a buffer of its kind, and a cut, damaged or foreign stream is refused
//   with zlib's reason on the error console.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "DsTestUtil.h"
#include "core/Conversions.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"

using namespace ds_test;

namespace {

struct Ck34BufEnds : BuffersTest {
    static int32_t Ck34Make(int size, int type, int align)
    {
        return static_cast<int32_t>(Call("buffer_create", {V(size), V(type), V(align)}).Num());
    }
    static V Ck34Value(int type) { return type == buffer_string || type == buffer_text ? V("hello") : V(-3.75); }
    // The read value as text with its kind, to compare values of any kind.
    static std::string Ck34Read(int32_t b, int type)
    {
        std::string text;
        const std::string report = ReportOf([&] {
            const V v = Call("buffer_read", {V(b), V(type)});
            text = v.Kind() == VALUE_STRING ? v.Text() : std::to_string(RValue_ToReal(&v.v));
            text += "/" + std::to_string(v.Kind());
        });
        return report.empty() ? text : report;
    }
};

TEST_F(Ck34BufEnds, TypedValuesAtTheEndOfEachKindOfBuffer)
{
    for (int type = buffer_u8; type <= buffer_text; ++type) {
        SCOPED_TRACE(testing::Message() << "value type " << type);
        const int32_t bytes = type == buffer_string ? 6 : type == buffer_text ? 5 : Buffer_SizeOfType(type);
        // Fixed and vertex buffers: two bytes are left at position 5.
        for (int kind : {buffer_fixed, buffer_vbuffer}) {
            const int32_t b = Ck34Make(7, kind, 1);
            Call("buffer_seek", {V(b), V(0), V(5)});
            const bool fits = bytes <= 2;
            EXPECT_EQ(Call("buffer_write", {V(b), V(type), Ck34Value(type)}).Num(), fits ? 0 : -2);
            EXPECT_EQ(Call("buffer_tell", {V(b)}).Num(), fits ? 5 + bytes : 5);
            EXPECT_EQ(Buffer_Get(b)->m_usedSize, fits ? 5 + bytes : 0);
            // Past the end a value does not fit either: nothing is written.
            Call("buffer_poke", {V(b), V(7), V(type), Ck34Value(type)});
            Call("buffer_poke", {V(b), V(-1), V(type), Ck34Value(type)});
            EXPECT_EQ(Buffer_Get(b)->m_usedSize, fits ? 5 + bytes : 0);
            EXPECT_TRUE(Call("buffer_peek", {V(b), V(-1), V(type)}).IsUndefined());
            Call("buffer_delete", {V(b)});
        }
        // A wrap buffer: the value straddles the end and reads back as written.
        if (bytes <= 7) {
            const int32_t w = Ck34Make(7, buffer_wrap, 1), plain = Ck34Make(16, buffer_fixed, 1);
            Call("buffer_seek", {V(w), V(0), V(5)});
            EXPECT_EQ(Call("buffer_write", {V(w), V(type), Ck34Value(type)}).Num(), 0);
            // A value ending at the end leaves the position there until the next access folds it.
            EXPECT_EQ(Call("buffer_tell", {V(w)}).Num(), 5 + bytes <= 7 ? 5 + bytes : 5 + bytes - 7);
            Call("buffer_write", {V(plain), V(type), Ck34Value(type)});
            Call("buffer_seek", {V(w), V(0), V(5)});
            Call("buffer_seek", {V(plain), V(0), V(0)});
            if (type == buffer_string || type == buffer_text) {
                // Texts are read up to the end without wrapping.
                EXPECT_EQ(Call("buffer_read", {V(w), V(type)}).Text(), "he");
            } else {
                EXPECT_EQ(Ck34Read(w, type), Ck34Read(plain, type));
                EXPECT_EQ(Call("buffer_peek", {V(w), V(5), V(type)}).v.val,
                          Call("buffer_peek", {V(plain), V(0), V(type)}).v.val);
            }
            Call("buffer_delete", {V(w)});
            Call("buffer_delete", {V(plain)});
        }
        // A fast buffer takes unsigned bytes only, and nothing at its end.
        const int32_t f = Ck34Make(7, buffer_fast, 1);
        Call("buffer_seek", {V(f), V(0), V(type == buffer_u8 ? 7 : 5)});
        EXPECT_EQ(Call("buffer_write", {V(f), V(type), Ck34Value(type)}).Num(), type == buffer_u8 ? -2 : -4);
        EXPECT_EQ(Buffer_Get(f)->m_usedSize, 0);
        EXPECT_EQ(Ck34Read(f, type), "0.000000/0");
        Call("buffer_delete", {V(f)});
    }
}

TEST_F(Ck34BufEnds, DamagedStreamsAreRefusedWithZlibsReason)
{
    TErrStreamConsole console;
    tagIConsole* saved = g_pErrorConsole;
    g_pErrorConsole = &console;
    for (int kind : {buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, buffer_vbuffer}) {
        SCOPED_TRACE(testing::Message() << "buffer type " << kind);
        const int32_t b = Ck34Make(64, kind, 4);
        for (int i = 0; i < 64; ++i) Call("buffer_poke", {V(b), V(i), V(int(buffer_u8)), V(i % 7)});
        const int32_t c = static_cast<int32_t>(Call("buffer_compress", {V(b), V(3), V(30)}).Num());
        ASSERT_GE(c, 0);
        EXPECT_EQ(Call("buffer_get_type", {V(c)}).Num(), kind);
        EXPECT_EQ(Call("buffer_get_alignment", {V(c)}).Num(), 4);
        const int32_t d = static_cast<int32_t>(Call("buffer_decompress", {V(c)}).Num());
        ASSERT_GE(d, 0);
        EXPECT_EQ(Call("buffer_get_type", {V(d)}).Num(), kind);
        ASSERT_EQ(Call("buffer_get_size", {V(d)}).Num(), 30);
        for (int i = 0; i < 30; ++i) EXPECT_EQ(Buffer_Get(d)->m_data[i], (i + 3) % 7) << i;

        IBuffer* cb = Buffer_Get(c);
        const int32_t n = cb->m_usedSize;
        struct Damage {
            const char* what;
            void (*apply)(IBuffer*, int32_t);
            const char* reason;
        } const damages[] = {
            {"cut short", [](IBuffer* s, int32_t len) { s->m_usedSize = len - 3; }, "inflate failed with error:-5"},
            {"one byte", [](IBuffer* s, int32_t) { s->m_usedSize = 1; }, "inflate failed with error:-5"},
            {"bad check", [](IBuffer* s, int32_t len) { s->m_data[len - 1] ^= 0xff; },
             "inflate failed with error:-3 incorrect data check"},
            {"gzip header", [](IBuffer* s, int32_t) { s->m_data[0] = 0x1f, s->m_data[1] = 0x8b; },
             "inflate failed with error:-3 incorrect header check"},
        };
        for (const Damage& damage : damages) {
            SCOPED_TRACE(damage.what);
            damage.apply(cb, n);
            console.m_text.clear();
            int32_t live = 0;
            const int32_t before = Buffer_CountInUse(nullptr, nullptr);
            EXPECT_EQ(Call("buffer_decompress", {V(c)}).Num(), -1);
            live = Buffer_CountInUse(nullptr, nullptr);
            EXPECT_EQ(live, before);
            EXPECT_NE(console.m_text.find(damage.reason), std::string::npos) << console.m_text;
            cb->m_usedSize = n;
        }
    }
    g_pErrorConsole = saved;
}

}  // namespace
