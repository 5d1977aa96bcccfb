// Typed buffer access as game code sees it through the built-in table:
// - an empty text written past the end of a grow buffer grows it to end at
//   the value's position, and the position stays there: the values written
//   after it follow it instead of overwriting the start of the buffer;
// - random typed writes, reads, seeks, peeks, pokes and resizes on fixed, grow,
//   wrap and vertex buffers of every alignment give the results, positions,
//   used sizes, wrap phases and bytes of a plain model of the written rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "DsTestUtil.h"
#include "core/IBuffer.h"

using namespace ds_test;

namespace Ck38Str {

struct Ck38StrBuffers : BuffersTest {};

// A plain model of a standard buffer's typed access by the written rules.
struct Ck38StrModel {
    std::vector<uint8_t> data;
    // pos may lie past size: a seek from the start has no upper bound, and the next read or write
    // does the check. used is the high-water mark that Raise lifts, and phase is what wrapping has
    // added to the running position, modulo align.
    int64_t size = 0, align = 1, type = 0, pos = 0, used = 0, phase = 0;

    // Brings pos back into a wrap buffer without disturbing alignment: pos + phase keeps its
    // remainder by align. With size 6 and align 4, pos 6 becomes 0 and phase 2, and Align then
    // moves pos to 2, the place of running position 8. A size of 0 would loop without end, so Read
    // and Seek test for it and the random test gives wrap buffers at least one byte.
    void Fold()
    {
        while (pos >= size) {
            pos -= size;
            phase = (phase + size) % align;
        }
    }
    // The reverse of Fold, for a seek to before the start. Adding align first keeps the remainder
    // from going negative: with size 6, align 4, pos -1 and phase 0, pos becomes 5 and phase (4 +
    // 0 - 2) % 4 = 2.
    void Unfold()
    {
        while (pos < 0) {
            pos += size;
            phase = (align + phase - size % align) % align;
        }
    }
    // Rounds the running position pos + phase up to a multiple of align, then takes phase off
    // again: at align 4, pos 5 with phase 0 goes to 8. The result may lie at or past size, so
    // callers test the bounds afterwards.
    void Align() { pos = (pos + phase + align - 1) / align * align - phase; }
    void Raise(int64_t p) { used = std::max(used, std::min(p, size)); }
    // The texts, 11 and 13, have no fixed length and fall to 0; Encode, Read and Peek deal with
    // them before asking.
    static int Length(int t)
    {
        return t == 1 || t == 2 || t == 10 ? 1
               : t == 3 || t == 4          ? 2
               : t == 5 || t == 6          ? 4
               : t == 9 || t == 12         ? 8
                                           : 0;
    }
    // Type 11 ends its text with a zero byte and type 13 doesn't, so an empty text of type 13
    // gives no bytes at all: Write then has a place but nothing to put there.
    static std::vector<uint8_t> Encode(int t, int64_t v, const std::string& text)
    {
        if (t == 11 || t == 13) {
            std::vector<uint8_t> b(text.begin(), text.end());
            if (t == 11) b.push_back(0);
            return b;
        }
        if (t == 9) {
            double d = (double)v;
            std::vector<uint8_t> b(8);
            memcpy(b.data(), &d, 8);
            return b;
        }
        if (t == 10) v = v > 0 ? 1 : 0;
        std::vector<uint8_t> b((size_t)Length(t));
        // Low byte first, keeping just the bytes the type has room for: -300 ends in fed4, so a
        // one-byte type stores d4.
        for (size_t i = 0; i < b.size(); ++i) b[i] = (uint8_t)((uint64_t)v >> (8 * i));
        return b;
    }
    // Returns 0, or -2 for a value that doesn't fit in a fixed or vertex buffer. A refused write
    // stores nothing but has already moved pos to the aligned place.
    int Write(int t, int64_t v, const std::string& text)
    {
        Align();
        if (pos >= size) {
            if (type == buffer_wrap) Fold();
            else if (type != buffer_grow) return -2;
        }
        std::vector<uint8_t> b = Encode(t, v, text);
        const int64_t n = (int64_t)b.size();
        if (pos + n > size) {
            if (type == buffer_grow) {
                // Doubling runs until the end of the value fits. An empty text gets here through
                // pos alone: size 4 with pos 8 becomes 8.
                int64_t s = size > 0 ? size * 2 : 4;
                while (s < pos + n) s *= 2;
                data.resize((size_t)s, 0);
                size = s;
            } else if (type == buffer_wrap) {
                // A value may cross the end, so the fold is tested before each byte. used is
                // raised after each one, since the last byte before a fold takes it to size and
                // the final pos would be too small. pos may be left equal to size until the next
                // access.
                for (uint8_t c : b) {
                    if (pos >= size) Fold();
                    data[(size_t)pos++] = c;
                    Raise(pos);
                }
                return 0;
            } else {
                return -2;
            }
        }
        for (uint8_t c : b) data[(size_t)pos++] = c;
        Raise(pos);
        return 0;
    }
    // The value read as a double (texts as their bytes in *text); -3 past the end.
    int Read(int t, double* out, std::string* text)
    {
        Align();
        if (pos >= size) {
            if (type == buffer_wrap && size > 0) Fold();
            else {
                *out = -3;
                return -1;
            }
        }
        if (t == 11 || t == 13) {
            int64_t end = pos;
            while (end < size && data[(size_t)end] != 0) ++end;
            text->assign(data.begin() + pos, data.begin() + end);
            // Steps over the zero byte. Where the text ran to the end of the buffer without one,
            // pos becomes size + 1, so at align 1 a wrap buffer of 6 bytes goes on at 1, not 0.
            pos = end + 1;
            return 0;
        }
        const int n = Length(t);
        std::vector<uint8_t> b((size_t)n);
        if (pos + n > size) {
            if (type != buffer_wrap) {
                *out = -3;
                return -1;
            }
            for (int i = 0; i < n; ++i) {
                if (pos >= size) Fold();
                b[(size_t)i] = data[(size_t)pos++];
            }
        } else {
            for (int i = 0; i < n; ++i) b[(size_t)i] = data[(size_t)pos++];
        }
        uint64_t u = 0;
        for (int i = n - 1; i >= 0; --i) u = u << 8 | b[(size_t)i];
        *out = Decode(t, u);
        return 0;
    }
    // The narrowing casts bring the sign back: the byte d4 is -44 for type 2 and 212 for type 1.
    static double Decode(int t, uint64_t u)
    {
        double d = 0;
        switch (t) {
        case 2: return (int8_t)u;
        case 4: return (int16_t)u;
        case 6: return (int32_t)u;
        case 12: return (double)(int64_t)u;
        case 9: memcpy(&d, &u, 8); return d;
        default: return (double)u;
        }
    }
    // Peek: the value at an offset as a double (texts in *text); false when nothing is read.
    bool Peek(int64_t offset, int t, double* out, std::string* text) const
    {
        if (offset < 0 || size <= 0) return false;
        if (t == 11 || t == 13) {
            if (type == buffer_wrap) offset %= size;
            if (offset >= size) return false;
            int64_t end = offset;
            while (end < size && data[(size_t)end] != 0) ++end;
            text->assign(data.begin() + offset, data.begin() + end);
            return true;
        }
        const int n = Length(t);
        if (type != buffer_wrap && offset > size - n) return false;
        uint64_t u = 0;
        // In a wrap buffer the remainder carries each byte round by itself, so a value longer than
        // the buffer repeats bytes: size 3, offset 2 and four bytes read places 2, 0, 1, 2. Other
        // kinds have passed the bounds test, so it changes nothing for them.
        for (int i = n - 1; i >= 0; --i) u = u << 8 | data[(size_t)((offset + i) % size)];
        *out = Decode(t, u);
        return true;
    }
    void Poke(int64_t offset, int t, int64_t v, const std::string& text)
    {
        if (offset < 0 || size <= 0) return;
        const std::vector<uint8_t> b = Encode(t, v, text);
        const int64_t n = (int64_t)b.size();
        if (type != buffer_wrap && offset > size - n) return;
        for (int64_t i = 0; i < n; ++i) {
            const int64_t p = (offset + i) % size;
            data[(size_t)p] = b[(size_t)i];
            Raise(p + 1);
        }
        // Outside wrap buffers the used size reaches offset + length, also for no bytes.
        if (type != buffer_wrap) Raise(offset + n);
    }
    void Resize(int64_t newSize)
    {
        newSize = std::max<int64_t>(newSize, 0);
        data.resize((size_t)newSize, 0);
        size = newSize;
        // A position that is cut off goes back to the start before used is worked out. With used
        // 2, pos 9 and a new size of 8, used stays 2; taking the old pos would make it 8.
        if (pos >= newSize) {
            pos = 0;
            phase = 0;
        }
        used = std::min(std::max(used, pos), newSize);
    }
    // Base 0 counts from the start, 1 from pos and 2 back from the end, where offset 3 in 10 bytes
    // gives 7 and a negative offset stays at the end. Bases 0 and 2 clear phase, as the running
    // position starts anew. Base 1 keeps it and folds in wrap buffers, while other kinds stop at 0
    // with no upper bound.
    int64_t Seek(int base, int64_t offset)
    {
        if (base == 0) {
            pos = std::max<int64_t>(offset, 0);
            phase = 0;
        } else if (base == 2) {
            pos = size - std::min(size, std::max<int64_t>(offset, 0));
            phase = 0;
        } else if (base == 1) {
            pos += offset;
            if (type == buffer_wrap && size > 0) {
                if (pos >= size) Fold();
                else if (pos < 0) Unfold();
            } else if (pos < 0) {
                pos = 0;
            }
        }
        return pos;
    }
};

double Ck38StrNumber(const V& v)
{
    switch (v.Kind()) {
    case VALUE_INT32: return v.v.v32;
    case VALUE_INT64: return (double)v.v.v64;
    default: return v.Num();
    }
}

TEST_F(Ck38StrBuffers, EmptyTextPastTheEndOfAGrowBufferKeepsItsPlace)
{
    struct Row {
        int32_t size, alignment, seekTo;  // seekTo < 0: a byte is written first instead
        int32_t at;                       // where the empty text and the next byte go
    } rows[] = {
        {2, 4, -1, 4},  // one byte, then the text aligned to 4: the buffer grows to 4
        {4, 1, 8, 8},   // a seek to twice the size: the buffer grows to 8
        {0, 8, 16, 16},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.size) + " " + std::to_string(row.alignment) + " " + std::to_string(row.seekTo));
        const V b = CallRow("buffer_create", {V(row.size), V((int)buffer_grow), V(row.alignment)});
        if (row.seekTo < 0) EXPECT_EQ(CallRow("buffer_write", {b, V((int)buffer_u8), V(0x11)}).Num(), 0);
        else CallRow("buffer_seek", {b, V(0), V(row.seekTo)});
        EXPECT_EQ(CallRow("buffer_write", {b, V((int)buffer_text), V("")}).Num(), 0);
        EXPECT_EQ(CallRow("buffer_tell", {b}).Num(), row.at);
        // Doubling lands exactly on the text's place in all three rows: 2 to 4, 4 to 8, and 0 to
        // 4, 8, 16. The next byte therefore starts at the very end and makes the buffer grow
        // again.
        EXPECT_EQ(CallRow("buffer_get_size", {b}).Num(), row.at);
        EXPECT_EQ(CallRow("buffer_write", {b, V((int)buffer_u8), V(0x22)}).Num(), 0);
        EXPECT_EQ(CallRow("buffer_tell", {b}).Num(), row.at + 1);
        EXPECT_EQ(CallRow("buffer_peek", {b, V(row.at), V((int)buffer_u8)}).v.v32, 0x22);
        // What was written before stays.
        EXPECT_EQ(CallRow("buffer_peek", {b, V(0), V((int)buffer_u8)}).v.v32, row.seekTo < 0 ? 0x11 : 0);
    }
}

// Random typed writes, reads, seeks, peeks, pokes and resizes on every
// standard kind, size and alignment against the model: the same results,
// positions, used sizes, wrap phases and bytes after every step.
TEST_F(Ck38StrBuffers, TypedAccessFollowsTheModel)
{
    std::mt19937 rng(38);
    const int kinds[] = {buffer_fixed, buffer_grow, buffer_wrap, buffer_vbuffer};
    // The type numbers the model knows; 7 and 8 are left out, for which Length gives 0.
    const int types[] = {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13};
    int failures = 0;
    for (int round = 0; round < 3000 && failures < 5; ++round) {
        Ck38StrModel m;
        m.type = kinds[rng() % 4];
        m.size = (int64_t)(rng() % 14) + (m.type == buffer_wrap ? 1 : 0);
        m.align = (int64_t)1 << (rng() % 4);
        m.data.assign((size_t)m.size, 0);
        const int b = (int)CallRow("buffer_create", {V((double)m.size), V((double)m.type), V((double)m.align)}).Num();
        std::string log;
        for (int step = 0; step < 24 && failures < 5; ++step) {
            // 0, 1, 3 and 4 have branches of their own; 2 and 5 share the last two, where one draw
            // in four resizes and the rest seek.
            const int op = (int)(rng() % 6);
            const int t = types[rng() % 11];
            char what[160];
            std::string got, want;
            if (op == 0) {
                const int64_t v = (int64_t)(rng() % 601) - 300;
                const std::string text(rng() % 4, (char)('a' + rng() % 26));
                const V value = t == 11 || t == 13 ? V(text.c_str()) : V((double)v);
                snprintf(what, sizeof what, "write t%d %lld '%s'", t, (long long)v, text.c_str());
                got = std::to_string(Ck38StrNumber(CallRow("buffer_write", {V(b), V(t), value})));
                want = std::to_string((double)m.Write(t, v, text));
            } else if (op == 1) {
                snprintf(what, sizeof what, "read t%d", t);
                double d = 0;
                std::string text;
                const std::string report = ReportOf([&] {
                    V value = CallRow("buffer_read", {V(b), V(t)});
                    got = value.Kind() == VALUE_STRING ? value.Text() : std::to_string(Ck38StrNumber(value));
                });
                const int r = m.Read(t, &d, &text);
                // A report that is missing or worded differently takes the place of got below, so
                // the step fails with that text in the log.
                want = r != 0 ? std::to_string(0.0) : t == 11 || t == 13 ? text : std::to_string(d);
                // A read past the end is reported, and its result is then 0.
                if (r != 0) got = report == "Attempting to read from outside the buffer, returning 0" ? want : report;
                else if (!report.empty()) got = report;
            } else if (op == 3) {
                const int64_t offset = (int64_t)(rng() % 30) - 4;
                snprintf(what, sizeof what, "peek %lld t%d", (long long)offset, t);
                const V value = CallRow("buffer_peek", {V(b), V((double)offset), V(t)});
                got = value.Kind() == VALUE_STRING      ? value.Text()
                      : value.Kind() == VALUE_UNDEFINED ? "undefined"
                                                        : std::to_string(Ck38StrNumber(value));
                double d = 0;
                std::string text;
                want = !m.Peek(offset, t, &d, &text) ? "undefined" : t == 11 || t == 13 ? text : std::to_string(d);
            } else if (op == 4) {
                const int64_t offset = (int64_t)(rng() % 30) - 4, v = (int64_t)(rng() % 601) - 300;
                const std::string text(rng() % 4, (char)('a' + rng() % 26));
                snprintf(what, sizeof what, "poke %lld t%d %lld '%s'", (long long)offset, t, (long long)v,
                         text.c_str());
                const V value = t == 11 || t == 13 ? V(text.c_str()) : V((double)v);
                CallRow("buffer_poke", {V(b), V((double)offset), V(t), value});
                // A poke or a resize compares no result: got and want stay empty, and the state
                // checked below decides.
                m.Poke(offset, t, v, text);
            } else if (rng() % 4 == 0) {
                const int64_t to = (int64_t)(rng() % 20) + (m.type == buffer_wrap ? 1 : 0);
                snprintf(what, sizeof what, "resize %lld", (long long)to);
                CallRow("buffer_resize", {V(b), V((double)to)});
                m.Resize(to);
            } else {
                const int base = (int)(rng() % 3);
                const int64_t offset = (int64_t)(rng() % 41) - 20;
                snprintf(what, sizeof what, "seek %d %lld", base, (long long)offset);
                got = std::to_string(Ck38StrNumber(CallRow("buffer_seek", {V(b), V(base), V((double)offset)})));
                want = std::to_string((double)m.Seek(base, offset));
            }
            log += what;
            log += " -> " + got + "\n";
            const IBuffer* buf = Buffer_Get(b);
            // Comparing these bytes with m.data also compares the sizes, since vectors of
            // different length are unequal.
            const std::vector<uint8_t> bytes(buf->m_data, buf->m_data + buf->m_size);
            if (got != want || buf->m_position != m.pos || buf->m_usedSize != m.used || bytes != m.data ||
                buf->m_wrapPhase != m.phase) {
                ADD_FAILURE() << "kind " << m.type << " size " << m.size << " align " << m.align << "\n"
                              << log << "got " << got << " want " << want << " pos " << buf->m_position << "/" << m.pos
                              << " used " << buf->m_usedSize << "/" << m.used << " phase " << buf->m_wrapPhase << "/"
                              << m.phase << " bytes " << (bytes == m.data);
                ++failures;
                break;
            }
        }
        // Reached after a failed step too, as the break leaves just the inner loop.
        CallRow("buffer_delete", {V(b)});
    }
}

}  // namespace Ck38Str
