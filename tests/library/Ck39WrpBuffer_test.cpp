// Numbers past the int32 range given to the buffer built-ins as an index, a
// type, an offset or a size act as the nearest end of the range does: they
// name no buffer and no type, and lie past every end of a buffer (before
// every start), where the low word of 2^32 + 8 would name offset 8 and that
// of -1e12 an offset some 700 million bytes on. A size past the range, which
// no buffer can hold, makes or resizes none.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AsyncFolders.h"
#include "DsTestUtil.h"
#include "core/IBuffer.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "platform/MemoryManager.h"

using namespace ds_test;

namespace Ck39WrpBuffer {

// 2^32. Added to or taken from a small number it leaves the low 32 bits as they were, so kTwo32 +
// 2 and -kTwo32 + 2 would both pass for 2 wherever just the low word was kept.
constexpr double kTwo32 = 4294967296.0;
// Indices, not types: Buffer_FreeAll in Start makes numbering begin at 0 again, and Start checks
// that its three creates return these.
constexpr int32_t kFixed = 0, kGrow = 1, kWrap = 2;  // the buffers every case starts with

// Surface 0 alone exists: one pixel of four bytes; uploads are kept.
std::string g_ck39WrpUploaded;
// Refusing other surfaces matters to the row that gives 2^32 as the surface: its low word is 0,
// the one that exists, while the end of the range names none.
bool Ck39WrpDescribe(int32_t surface, int32_t* w, int32_t* h, int32_t* bpp)
{
    if (surface != 0) return false;
    *w = *h = 1;
    *bpp = 4;
    return true;
}
// Bytes a0 to a3 lie outside the values Start puts into the buffers, so a pixel copied into one
// stands out in State. The block comes from MEM_ALLOC and goes to the caller; nothing here keeps
// or frees it.
uint8_t* Ck39WrpRead(int32_t)
{
    auto* p = static_cast<uint8_t*>(MEM_ALLOC(4));
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(0xa0 + i);
    return p;
}
// The length is given outright because pixel bytes may be zero, which would end a plain C string.
// Four is the one pixel Ck39WrpDescribe announces.
void Ck39WrpWrite(int32_t, const uint8_t* pixels) { g_ck39WrpUploaded.assign(reinterpret_cast<const char*>(pixels), 4); }

void Ck39WrpNoEvent(CRoom*, int32_t, int32_t) {}

// SetUp prepares what lasts for a whole test: the built-ins, the folders and the surface hooks.
// The buffers are left to Start, which the tests call themselves, so that one test can go back to
// the same known state many times.
struct Ck39WrpBuffers : testing::Test, AsyncFolders {
    // Copy of the global hooks, taken in SetUp before three of them are replaced; TearDown puts it
    // back so that later tests in the process don't call into this file.
    BufferSurfaceHooks savedHooks{};
    void SetUp() override
    {
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        // Comes after the built-in area, whose registration may set event hooks that are taken
        // over here.
        BeginFolders(Ck39WrpNoEvent);
        // A source for the load rows. Start doesn't remove it, so writing it once per test is
        // enough; its eight different letters tell which file offset a loaded byte came from.
        FILE* f = fopen((root / "save/eight.bin").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite("ABCDEFGH", 1, 8, f);
        fclose(f);
        savedHooks = g_BufferSurfaceHooks;
        g_BufferSurfaceHooks.describe = Ck39WrpDescribe;
        g_BufferSurfaceHooks.read = Ck39WrpRead;
        g_BufferSurfaceHooks.write = Ck39WrpWrite;
    }
    void TearDown() override
    {
        g_BufferSurfaceHooks = savedHooks;
        EndFolders();
    }

    // A fixed and a wrap buffer of 16 bytes (0x40.. and 0x60..), an empty grow
    // buffer of 4; nothing saved, nothing uploaded, no request waiting.
    void Start()
    {
        // Freeing the buffers first lets the next ones get the indices 0, 1 and 2 again. Without a
        // fresh start, what one run left behind, such as a grown buffer or a waiting request,
        // would show up in the state of the next.
        Buffer_FreeAll();
        Async_ClearRequests();
        Buffer_ResetAsync();
        std::filesystem::remove(root / "save/out.bin");
        std::filesystem::remove(root / "save/default/out.bin");
        g_ck39WrpUploaded.clear();
        EXPECT_EQ(Call("buffer_create", {V(16), V(int(buffer_fixed)), V(1)}).Num(), kFixed);
        EXPECT_EQ(Call("buffer_create", {V(4), V(int(buffer_grow)), V(1)}).Num(), kGrow);
        EXPECT_EQ(Call("buffer_create", {V(16), V(int(buffer_wrap)), V(1)}).Num(), kWrap);
        for (int i = 0; i < 16; ++i) {
            // Poked, not written, so the positions stay at 0. The value tells the buffer and the
            // offset: 0x42 is offset 2 of the fixed buffer, 0x6f the last byte of the wrap buffer.
            Call("buffer_poke", {V(kFixed), V(i), V(int(buffer_u8)), V(0x40 + i)});
            Call("buffer_poke", {V(kWrap), V(i), V(int(buffer_u8)), V(0x60 + i)});
        }
    }

    // What game code and the player can see afterwards: the result, the
    // report, each buffer (type, size, position, used bytes, bytes), the
    // saved file and the uploaded pixels.
    std::string State(const V& result, const std::string& report)
    {
        // The kind goes into the text along with the value, so an int32 1 and a number 1 count as
        // different results.
        std::string s = "report '" + report + "' result ";
        switch (result.Kind()) {
        case VALUE_STRING: s += "'" + result.Text() + "'"; break;
        case VALUE_NUMBER: s += std::to_string(result.Num()); break;
        case VALUE_BOOL: s += result.Num() != 0 ? "true" : "false"; break;
        case VALUE_INT32: s += "int32 " + std::to_string(result.v.v32); break;
        case VALUE_INT64: s += "int64 " + std::to_string(result.v.v64); break;
        case VALUE_UNDEFINED: s += "undefined"; break;
        default: s += "kind " + std::to_string(result.Kind());
        }
        // Goes beyond the three buffers of Start, so that one made by the call under test, as by
        // buffer_create, is seen as well.
        for (int32_t b = 0; b < 8; ++b) {
            const IBuffer* buf = Buffer_Get(b);
            if (buf == nullptr) continue;
            char line[96];
            snprintf(line, sizeof line, "\n%d: type %u size %d at %d used %d ", b, buf->m_type, buf->m_size,
                     buf->m_position, buf->m_usedSize);
            s += line;
            if (buf->m_size > 64) continue;  // a block grown far: its size tells
            for (int32_t i = 0; i < buf->m_size; ++i) {
                snprintf(line, sizeof line, "%02x", buf->m_data[i]);
                s += line;
            }
        }
        for (const char* name : {"out.bin", "default/out.bin"}) {
            if (!LoadSave_SaveFileExists(name)) continue;
            int32_t length = 0;
            // The block is this code's to free, as it does below. A null one adds nothing between
            // the quotes, and append gets the length because the bytes may hold zeros.
            uint8_t* saved = LoadSave_ReadSaveFile(name, &length);
            s += std::string("\n") + name + " '";
            if (saved) s.append(reinterpret_cast<const char*>(saved), static_cast<size_t>(length));
            s += "'";
            MEM_FREE(saved);
        }
        if (!g_ck39WrpUploaded.empty()) s += "\nuploaded '" + g_ck39WrpUploaded + "'";
        return s;
    }

    // Start comes first, so two runs that differ in x alone have states that can be compared. The
    // state is read after the report is caught and so shows what a refused call had already
    // changed.
    std::string Run(const std::function<V(const V&)>& call, const V& x)
    {
        Start();
        V result;
        const std::string report = ReportOf([&] { result = call(x); });
        return State(result, report);
    }
};

// The end of the int32 range nearest a number.
V HeldEnd(double x) { return V(x > 0 ? 2147483647.0 : -2147483648.0); }

// One argument place of one built-in: call puts x there and fills the other places with fixed
// values.
struct Row {
    const char* name;
    double past;  // the number given; its kind is a number unless int64 is set
    std::function<V(const V&)> call;
    bool int64 = false;
};

V U8() { return V(int(buffer_u8)); }

// An asynchronous request made and carried out; whether it was made (its id
// counts on from run to run).
V Carried(const char* name, std::vector<V> args)
{
    const V id = Call(name, std::move(args));
    // Carries out the queued request now, so that State can see a saved file or loaded bytes.
    Http_ProcessResponses();
    return V(id.Num() >= 0);
}

TEST_F(Ck39WrpBuffers, ANumberPastTheRangeActsAsTheRangesEnd)
{
    const double P = kTwo32, N = -kTwo32;
    // The small number added is picked to mean something in its place, so that keeping the low
    // word would change the state. The row "buffer_peek offset" shows it: 2^32 + 2 would read
    // 0x42, the byte at offset 2, where the end of the range lies past all 16 bytes. A new row
    // needs a number with such an effect, or both runs agree whatever the conversion does.
    const std::vector<Row> rows = {
        // Indices name no buffer.
        {"buffer_get_size index", P + kFixed, [](const V& x) { return Call("buffer_get_size", {x}); }},
        {"buffer_tell index", P + kWrap, [](const V& x) { return Call("buffer_tell", {x}); }},
        {"buffer_delete index", P + kGrow, [](const V& x) { return Call("buffer_delete", {x}); }},
        {"buffer_exists int64 index", P + kWrap, [](const V& x) { return Call("buffer_exists", {x}); }, true},
        {"buffer_get_type int64 index", P + kGrow, [](const V& x) { return Call("buffer_get_type", {x}); }, true},
        {"buffer_write index", P + kFixed, [](const V& x) { return Call("buffer_write", {x, U8(), V(1)}); }},
        {"buffer_copy source", P + kFixed,
         [](const V& x) { return Call("buffer_copy", {x, V(0), V(4), V(kGrow), V(0)}); }},
        {"buffer_copy destination", P + kGrow,
         [](const V& x) { return Call("buffer_copy", {V(kFixed), V(0), V(4), x, V(0)}); }},
        {"buffer_compress index", P + kFixed, [](const V& x) { return Call("buffer_compress", {x, V(0), V(-1)}); }},
        {"buffer_save_async offset", P + 2,
         [](const V& x) { return Carried("buffer_save_async", {V(kFixed), V("out.bin"), x, V(4)}); }},
        {"buffer_save_async size", P + 4,
         [](const V& x) { return Carried("buffer_save_async", {V(kFixed), V("out.bin"), V(0), x}); }},
        {"buffer_load_async offset", P + 2,
         [](const V& x) { return Carried("buffer_load_async", {V(kGrow), V("eight.bin"), x, V(-1)}); }},
        {"buffer_load_async size", P + 2,
         [](const V& x) { return Carried("buffer_load_async", {V(kGrow), V("eight.bin"), V(0), x}); }},
        {"buffer_save_async index", P + kFixed,
         [](const V& x) { return Call("buffer_save_async", {x, V("out.bin"), V(0), V(-1)}); }},
        {"buffer_load_async index", P + kGrow,
         [](const V& x) { return Call("buffer_load_async", {x, V("eight.bin"), V(0), V(-1)}); }},
        // Types name no type.
        {"buffer_write type", P + int(buffer_u8), [](const V& x) { return Call("buffer_write", {V(kFixed), x, V(200)}); }},
        {"buffer_read type", P + int(buffer_u8), [](const V& x) { return Call("buffer_read", {V(kFixed), x}); }},
        {"buffer_poke type", P + int(buffer_u8),
         [](const V& x) { return Call("buffer_poke", {V(kFixed), V(2), x, V(99)}); }},
        {"buffer_peek type", P + int(buffer_u8), [](const V& x) { return Call("buffer_peek", {V(kFixed), V(2), x}); }},
        {"buffer_fill type", P + int(buffer_u8),
         [](const V& x) { return Call("buffer_fill", {V(kFixed), V(0), x, V(7), V(4)}); }},
        {"buffer_sizeof type", P + int(buffer_f64), [](const V& x) { return Call("buffer_sizeof", {x}); }},
        {"buffer_create type", P + int(buffer_grow),
         [](const V& x) { return Call("buffer_create", {V(8), x, V(1)}); }},
        {"buffer_create alignment", P + 4, [](const V& x) { return Call("buffer_create", {V(8), V(0), x}); }},
        // Offsets lie past the end, or before the start.
        {"buffer_poke offset", P + 2, [](const V& x) { return Call("buffer_poke", {V(kFixed), x, U8(), V(99)}); }},
        {"buffer_poke wrap offset", P + 2,
         [](const V& x) { return Call("buffer_poke", {V(kWrap), x, U8(), V(99)}); }},
        {"buffer_peek offset", P + 2, [](const V& x) { return Call("buffer_peek", {V(kFixed), x, U8()}); }},
        {"buffer_peek wrap offset", P + 2, [](const V& x) { return Call("buffer_peek", {V(kWrap), x, U8()}); }},
        {"buffer_peek int64 offset", P + 2, [](const V& x) { return Call("buffer_peek", {V(kFixed), x, U8()}); },
         true},
        {"buffer_seek base", P + 1, [](const V& x) { return Call("buffer_seek", {V(kFixed), x, V(5)}); }},
        {"buffer_seek start", P + 3, [](const V& x) { return Call("buffer_seek", {V(kFixed), V(0), x}); }},
        {"buffer_seek relative", N + 3, [](const V& x) { return Call("buffer_seek", {V(kFixed), V(1), x}); }},
        {"buffer_seek wrap relative", P + 3, [](const V& x) { return Call("buffer_seek", {V(kWrap), V(1), x}); }},
        {"buffer_fill offset", P + 2,
         [](const V& x) { return Call("buffer_fill", {V(kFixed), x, U8(), V(7), V(4)}); }},
        {"buffer_fill negative offset", N + 2,
         [](const V& x) { return Call("buffer_fill", {V(kFixed), x, U8(), V(7), V(4)}); }},
        {"buffer_fill size", P + 4, [](const V& x) { return Call("buffer_fill", {V(kFixed), V(0), U8(), V(7), x}); }},
        {"buffer_copy offset", P + 2,
         [](const V& x) { return Call("buffer_copy", {V(kFixed), x, V(4), V(kGrow), V(0)}); }},
        {"buffer_copy size", P + 4,
         [](const V& x) { return Call("buffer_copy", {V(kFixed), V(0), x, V(kGrow), V(0)}); }},
        {"buffer_copy grow destination offset", P + 2,
         [](const V& x) { return Call("buffer_copy", {V(kFixed), V(0), V(4), V(kGrow), x}); }},
        {"buffer_copy wrap destination offset", P + 2,
         [](const V& x) { return Call("buffer_copy", {V(kFixed), V(0), V(4), V(kWrap), x}); }},
        {"buffer_copy negative destination offset", N + 2,
         [](const V& x) { return Call("buffer_copy", {V(kWrap), V(0), V(4), V(kFixed), x}); }},
        {"buffer_md5 offset", P + 2, [](const V& x) { return Call("buffer_md5", {V(kFixed), x, V(4)}); }},
        {"buffer_md5 size", P + 4, [](const V& x) { return Call("buffer_md5", {V(kFixed), V(0), x}); }},
        {"buffer_sha1 offset", N + 2, [](const V& x) { return Call("buffer_sha1", {V(kFixed), x, V(4)}); }},
        {"buffer_sha1 wrap offset", P + 2, [](const V& x) { return Call("buffer_sha1", {V(kWrap), x, V(4)}); }},
        {"buffer_crc32 offset", P + 2, [](const V& x) { return Call("buffer_crc32", {V(kFixed), x, V(4)}); }},
        {"buffer_crc32 size", P + 4, [](const V& x) { return Call("buffer_crc32", {V(kFixed), V(0), x}); }},
        {"buffer_base64_encode offset", P + 2,
         [](const V& x) { return Call("buffer_base64_encode", {V(kFixed), x, V(4)}); }},
        {"buffer_base64_encode size", P + 4,
         [](const V& x) { return Call("buffer_base64_encode", {V(kFixed), V(0), x}); }},
        {"buffer_base64_decode_ext offset", P + 8,
         [](const V& x) { return Call("buffer_base64_decode_ext", {V(kGrow), V("AQID"), x}); }},
        {"buffer_base64_decode_ext negative offset", N + 8,
         [](const V& x) { return Call("buffer_base64_decode_ext", {V(kGrow), V("AQID"), x}); }},
        {"buffer_base64_decode_ext -1e12", -1e12,
         [](const V& x) { return Call("buffer_base64_decode_ext", {V(kGrow), V("AQID"), x}); }},
        {"buffer_base64_decode_ext wrap offset", P + 8,
         [](const V& x) { return Call("buffer_base64_decode_ext", {V(kWrap), V("AQID"), x}); }},
        {"buffer_compress offset", P + 2,
         [](const V& x) { return Call("buffer_compress", {V(kFixed), x, V(4)}); }},
        {"buffer_compress size", P + 4, [](const V& x) { return Call("buffer_compress", {V(kFixed), V(0), x}); }},
        {"buffer_set_used_size", P + 2, [](const V& x) { return Call("buffer_set_used_size", {V(kGrow), x}); }},
        {"buffer_save_ext offset", P + 2,
         [](const V& x) { return Call("buffer_save_ext", {V(kFixed), V("out.bin"), x, V(4)}); }},
        {"buffer_save_ext size", P + 4,
         [](const V& x) { return Call("buffer_save_ext", {V(kFixed), V("out.bin"), V(0), x}); }},
        {"buffer_load_ext offset", P + 2,
         [](const V& x) { return Call("buffer_load_ext", {V(kGrow), V("eight.bin"), x}); }},
        {"buffer_load_ext wrap offset", P + 2,
         [](const V& x) { return Call("buffer_load_ext", {V(kWrap), V("eight.bin"), x}); }},
        {"buffer_load_partial file offset", P + 2,
         [](const V& x) { return Call("buffer_load_partial", {V(kGrow), V("eight.bin"), x, V(-1), V(0)}); }},
        {"buffer_load_partial size", P + 2,
         [](const V& x) { return Call("buffer_load_partial", {V(kGrow), V("eight.bin"), V(0), x, V(0)}); }},
        {"buffer_load_partial buffer offset", P + 2,
         [](const V& x) { return Call("buffer_load_partial", {V(kFixed), V("eight.bin"), V(0), V(-1), x}); }},
        {"buffer_get_surface surface", P + 0,
         [](const V& x) { return Call("buffer_get_surface", {V(kFixed), x, V(0)}); }},
        {"buffer_get_surface offset", P + 4,
         [](const V& x) { return Call("buffer_get_surface", {V(kFixed), V(0), x}); }},
        {"buffer_get_surface grow offset", P + 4,
         [](const V& x) { return Call("buffer_get_surface", {V(kGrow), V(0), x}); }},
        {"buffer_set_surface offset", P + 4,
         [](const V& x) { return Call("buffer_set_surface", {V(kFixed), V(0), x}); }},
        {"buffer_set_surface negative offset", N + 4,
         [](const V& x) { return Call("buffer_set_surface", {V(kFixed), V(0), x}); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both runs use the same kind of value, so the kind can't be what makes them differ, and
        // the int64 rows test that conversion apart from the one for plain numbers.
        const V past = row.int64 ? V::Int64(static_cast<int64_t>(row.past)) : V(row.past);
        const V end = row.int64 ? V::Int64(row.past > 0 ? INT32_MAX : INT32_MIN) : HeldEnd(row.past);
        // Whole states are compared, not just results: a call may return the same and yet move a
        // position, store a byte or write a file. The two runs may be evaluated in either order,
        // since each begins with Start.
        EXPECT_EQ(Run(row.call, past), Run(row.call, end));
    }
}

// What the ends come to, seen from game code.
TEST_F(Ck39WrpBuffers, PastTheEndNothingIsTouchedAndBeforeTheStartIsTheStart)
{
    // Once for the whole test: the checks below follow on from one another, so what one step
    // leaves in a buffer is what the next one finds.
    Start();
    // No type: no byte is read and the position stays.
    EXPECT_EQ(Call("buffer_read", {V(kFixed), V(kTwo32 + int(buffer_u8))}).Num(), 0);
    EXPECT_EQ(Call("buffer_tell", {V(kFixed)}).Num(), 0);
    // A seek from the start has no upper bound, so the held number itself comes back as the
    // position. It stays far past the 16 bytes; the later checks on this buffer give their offsets
    // outright.
    EXPECT_EQ(Call("buffer_seek", {V(kFixed), V(0), V(kTwo32 + 3)}).Num(), 2147483647.0);
    EXPECT_EQ(ReportOf([] { Call("buffer_get_size", {V(kTwo32 + kFixed)}); }), "Illegal Buffer Index 2147483647");
    EXPECT_EQ(ReportOf([] { Call("buffer_copy", {V(-kTwo32 + kFixed), V(0), V(4), V(kGrow), V(0)}); }),
              "Illegal Source Buffer Index -2147483648");
    // The low word is 2, the wrap buffer, whose existence the next line confirms: the false answer
    // comes from the size of the number.
    EXPECT_FALSE(Call("buffer_exists", {V::Int64(static_cast<int64_t>(kTwo32) + kWrap)}).Num());
    EXPECT_TRUE(Call("buffer_exists", {V(kWrap)}).Num());

    Call("buffer_poke", {V(kFixed), V(kTwo32 + 2), U8(), V(99)});
    EXPECT_EQ(Call("buffer_peek", {V(kFixed), V(2), U8()}).Index(), 0x42);
    EXPECT_TRUE(Call("buffer_peek", {V(kFixed), V(kTwo32 + 2), U8()}).IsUndefined());

    // The grow buffer does not grow to hold bytes at an offset past the range;
    // one far below the start decodes at 0.
    Call("buffer_base64_decode_ext", {V(kGrow), V("AQID"), V(kTwo32 + 8)});
    // Four base64 characters without padding are three bytes, which at offset 8 would have made
    // the 4-byte buffer grow.
    EXPECT_EQ(Call("buffer_get_size", {V(kGrow)}).Num(), 4);
    // A size of -1 ends at the used bytes here, so the empty text shows that none became used,
    // though the buffer is 4 bytes long.
    EXPECT_EQ(Call("buffer_base64_encode", {V(kGrow), V(0), V(-1)}).Text(), "");
    Call("buffer_base64_decode_ext", {V(kGrow), V("AQID"), V(-1e12)});
    EXPECT_EQ(Call("buffer_get_size", {V(kGrow)}).Num(), 4);
    EXPECT_EQ(Call("buffer_base64_encode", {V(kGrow), V(0), V(-1)}).Text(), "AQID");

    // A digest of a span that runs past the range covers the whole buffer.
    EXPECT_EQ(Call("buffer_md5", {V(kFixed), V(0), V(kTwo32 + 4)}).Text(),
              Call("buffer_md5", {V(kFixed), V(0), V(-1)}).Text());
}

TEST_F(Ck39WrpBuffers, ASizePastTheRangeMakesOrResizesNoBuffer)
{
    Start();
    // size is a V because the sizes come as plain numbers, an int64 and a text. report is the
    // message of the create; that of the resize is made from it.
    struct SizeRow {
        V size;
        const char* report;
    } rows[] = {
        {V(kTwo32 + 8), "buffer_create: could not allocate 4294967304 bytes"},
        {V(1e12), "buffer_create: could not allocate 1000000000000 bytes"},
        {V::Int64(static_cast<int64_t>(kTwo32) + 8), "buffer_create: could not allocate 4294967304 bytes"},
        {V("4294967304"), "buffer_create: could not allocate 4294967304 bytes"},
        {V(-kTwo32 + 8), "buffer_create: Illegal size -2147483648"},
    };
    for (const SizeRow& row : rows) {
        SCOPED_TRACE(row.report);
        // Sizes too large are quoted in full, 2^32 + 8 as 4294967304, while the negative one is
        // quoted as the end of the range, -2147483648.
        EXPECT_EQ(ReportOf([&] { Call("buffer_create", {row.size, V(int(buffer_fixed)), V(1)}); }), row.report);
        EXPECT_FALSE(Call("buffer_exists", {V(3)}).Num());
        const std::string resize = std::string(row.report).replace(0, strlen("buffer_create"), "buffer_resize");
        // The negative row expects no such message from a resize, which empties the buffer
        // instead. It goes to the wrap buffer so that the checks on the fixed one below hold for
        // all rows.
        if (resize.find("allocate") != std::string::npos)
            EXPECT_EQ(ReportOf([&] { Call("buffer_resize", {V(kFixed), row.size}); }), resize);
        else
            Call("buffer_resize", {V(kWrap), row.size});  // a negative size empties, as for any negative size
        EXPECT_EQ(Call("buffer_get_size", {V(kFixed)}).Num(), 16);
        // 0x40 + 15, the last byte: a refused resize leaves the block whole to its end.
        EXPECT_EQ(Call("buffer_peek", {V(kFixed), V(15), U8()}).Index(), 0x4f);
    }
    // Emptied by the last row, the one with a negative size.
    EXPECT_EQ(Call("buffer_get_size", {V(kWrap)}).Num(), 0);
    // At the top of the range itself the size is a request like any other.
    EXPECT_EQ(Call("buffer_create", {V(8), V(int(buffer_fixed)), V(1)}).Num(), 3);
    Call("buffer_resize", {V(3), V(12)});
    EXPECT_EQ(Call("buffer_get_size", {V(3)}).Num(), 12);
}

}  // namespace Ck39WrpBuffer
