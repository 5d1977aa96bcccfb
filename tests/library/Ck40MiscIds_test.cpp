// Handles that no int32 holds (NaN, 2^32 + n as a number or an int64) given
// to the buffer and ds_exists built-ins: each names no structure, where
// its low word (or NaN read as 0) named buffer or list 0 and the call
// deleted, changed or reported it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "DsTestUtil.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"
#include "library/DsPool.h"

using namespace ds_test;

namespace Ck40MiscIds {

// Drives buffer and list built-ins by name through Call and judges them by what they leave behind:
// the bytes of buffer 0, the pixels handed to a surface write hook, or the answer of ds_exists.
// ReportOf turns a reported error into text to compare. The tests need the first buffer or list
// they create to get index 0, since a bad handle cut down to 32 bits would land there.
constexpr double kTwo32 = 4294967296.0;

struct Ck40MiscIdsBuffers : BuffersTest {
};

struct Ck40MiscIdsDs : DsTest {
};

// Reads through buffer_peek, so a check sees the contents as game code would.
double Byte(int32_t b, int32_t at)
{
    const V v = Call("buffer_peek", {V(b), V(at), V(static_cast<int32_t>(buffer_u8))});
    return RValue_AsReal(&v.v);
}

TEST_F(Ck40MiscIdsBuffers, NaNNamesNoBuffer)
{
    const int32_t b = static_cast<int32_t>(Call("buffer_create", {V(4), V(static_cast<int32_t>(buffer_fixed)), V(1)}).Num());
    ASSERT_EQ(b, 0);
    // A valid partner for the copies, so that NaN is the one bad index in each call.
    const int32_t other = static_cast<int32_t>(Call("buffer_create", {V(4), V(static_cast<int32_t>(buffer_fixed)), V(1)}).Num());
    Call("buffer_poke", {V(b), V(0), V(static_cast<int32_t>(buffer_u8)), V(7)});
    const double nan = std::nan("");

    // Without a report: the buffer stays.
    Call("buffer_delete", {V(nan)});
    EXPECT_TRUE(Call("buffer_exists", {V(0)}).v.val != 0);
    EXPECT_EQ(Byte(b, 0), 7);

    // With the illegal index reported, buffer 0 untouched.
    struct Case {
        const char* name;
        std::vector<V> args;
        const char* report;
    };
    // The poke, the fill and the first copy would overwrite the 7 in buffer 0 if NaN were taken as
    // 0. The last copy would write to the other buffer, so there only the report tells.
    const Case cases[] = {
        {"buffer_poke", {V(nan), V(0), V(static_cast<int32_t>(buffer_u8)), V(9)}, "Illegal Buffer Index -1"},
        {"buffer_fill", {V(nan), V(0), V(static_cast<int32_t>(buffer_u8)), V(9), V(4)}, "Illegal Buffer Index -1"},
        {"buffer_copy", {V(other), V(0), V(4), V(nan), V(0)}, "Illegal Destination Buffer Index -1"},
        {"buffer_copy", {V(nan), V(0), V(4), V(other), V(0)}, "Illegal Source Buffer Index -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string report = ReportOf([&] { Call(c.name, c.args); });
        EXPECT_NE(report.find(c.report), std::string::npos) << report;
        EXPECT_EQ(Byte(b, 0), 7);
        EXPECT_EQ(Byte(b, 1), 0);
    }
    // A real index still works.
    Call("buffer_delete", {V(b)});
    EXPECT_FALSE(Call("buffer_exists", {V(0)}).v.val != 0);
}

// Surface 0 alone exists: one pixel of four bytes; what is written to it is kept.
std::string g_ck40MiscUploaded;
bool Ck40MiscDescribe(int32_t surface, int32_t* w, int32_t* h, int32_t* bpp)
{
    if (surface != 0) return false;
    *w = *h = 1;
    *bpp = 4;
    return true;
}
// The explicit length keeps zero bytes, so four zero pixels bytes still count as a write of size
// 4.
void Ck40MiscWrite(int32_t, const uint8_t* pixels) { g_ck40MiscUploaded.assign(reinterpret_cast<const char*>(pixels), 4); }

TEST_F(Ck40MiscIdsBuffers, NaNNamesNoSurface)
{
    // The hooks are global, so they are put back at the end; the checks in between are EXPECTs,
    // which do not leave the test early.
    const BufferSurfaceHooks saved = g_BufferSurfaceHooks;
    g_BufferSurfaceHooks.describe = Ck40MiscDescribe;
    g_BufferSurfaceHooks.write = Ck40MiscWrite;
    g_ck40MiscUploaded.clear();
    const int32_t b = static_cast<int32_t>(Call("buffer_create", {V(4), V(static_cast<int32_t>(buffer_fixed)), V(1)}).Num());
    for (double surface : {std::nan(""), -std::nan("")}) {
        SCOPED_TRACE(surface);
        const std::string report = ReportOf([&] { Call("buffer_set_surface", {V(b), V(surface), V(0)}); });
        EXPECT_NE(report.find("surface does not exist"), std::string::npos) << report;
        EXPECT_TRUE(g_ck40MiscUploaded.empty());
    }
    // The same call with a real surface reaches the write hook, which shows that the empty text
    // above was due to NaN.
    Call("buffer_set_surface", {V(b), V(0), V(0)});
    EXPECT_EQ(g_ck40MiscUploaded.size(), 4u);
    g_BufferSurfaceHooks = saved;
}

TEST_F(Ck40MiscIdsDs, ExistsSeesNoListPastTheInt32Range)
{
    const V list = Call("ds_list_create");
    ASSERT_EQ(list.Index(), 0);
    const double listType = DS_TYPE_LIST;
    struct Case {
        V id, type;
        bool exists;
    };
    // The low 32 bits of 2^32 and -2^32 are 0, the live list. In the last two rows the id is valid
    // and the type's low word equals DS_TYPE_LIST, so only a check of the whole type gives false.
    const Case cases[] = {
        {V(0), V(listType), true},
        {V::Int64(0), V(listType), true},
        {V::Int64(int64_t{1} << 32), V(listType), false},
        {V::Int64(-(int64_t{1} << 32)), V(listType), false},
        {V(kTwo32), V(listType), false},
        {V(0), V(kTwo32 + listType), false},
        {V(0), V::Int64((int64_t{1} << 32) + DS_TYPE_LIST), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << RValue_AsReal(&c.id.v) << " type " << RValue_AsReal(&c.type.v));
        EXPECT_EQ(Call("ds_exists", {c.id, c.type}).v.val != 0, c.exists);
    }
}

}  // namespace Ck40MiscIds
