// Where buffer_base64_decode_ext puts the decoded bytes in each kind of
// buffer: a grow buffer grows to hold them, a wrap buffer continues at its
// start (lap after lap for a long text), a fixed or fast buffer cuts them at
// its end and takes none at or past it; a negative offset is 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DsTestUtil.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"

using namespace ds_test;

namespace {

using Check31B64Place = BuffersTest;

// The buffer's bytes, the whole size.
std::string Check31B64Bytes(int32_t index)
{
    const IBuffer* b = Buffer_Get(index);
    return b ? std::string(reinterpret_cast<const char*>(b->m_data), static_cast<size_t>(b->m_size)) : "<none>";
}

TEST_F(Check31B64Place, DecodedBytesArePlacedByTheBufferKind)
{
    const struct {
        int type;
        const char* text;  // base64 of the bytes in the comment
        int offset;
        std::string expect;  // the buffer's bytes afterwards
    } kRows[] = {
        {buffer_fixed, "WFla", 2, "..XYZ..."},      // XYZ
        {buffer_fixed, "WFlaVw==", 6, "......XY"},  // XYZW, cut at the end
        {buffer_fixed, "WFla", 8, "........"},      // at the end: nothing
        {buffer_fixed, "WFla", -5, "XYZ....."},     // a negative offset is 0
        {buffer_fast, "WFlaVw==", 6, "......XY"},
        {buffer_fast, "WFla", 100, "........"},
        {buffer_wrap, "WFlaVw==", 6, "ZW....XY"},          // continues at the start
        {buffer_wrap, "WFla", 13, ".....XYZ"},             // the offset folded into the size
        {buffer_wrap, "QUJDREVGR0hJSg==", 1, "HIJCDEFG"},  // ABCDEFGHIJ: a second lap over the first
        {buffer_wrap, "WFla", -5, "XYZ....."},
        {buffer_grow, "WFlaVw==", 6, "......XYZW"},                     // grown to offset + decoded length
        {buffer_grow, "WFla", 10, std::string("........\0\0XYZ", 13)},  // the bytes grown past the old end are 0
        {buffer_grow, "WFla", 1, ".XYZ...."},                           // fits: the size stays
    };
    for (const auto& row : kRows) {
        const int32_t b = static_cast<int32_t>(Call("buffer_create", {V(8), V(row.type), V(1)}).Num());
        ASSERT_GE(b, 0);
        Call("buffer_fill", {V(b), V(0), V(buffer_u8), V('.'), V(8)});
        Call("buffer_base64_decode_ext", {V(b), V(row.text), V(row.offset)});
        EXPECT_EQ(Check31B64Bytes(b), row.expect)
            << "type " << row.type << " text " << row.text << " at " << row.offset;
        Call("buffer_delete", {V(b)});
    }
}

// A text that decodes to no bytes leaves the buffer as it was, in every kind.
TEST_F(Check31B64Place, ATextOfNoBytesChangesNothing)
{
    for (int type : {int(buffer_fixed), int(buffer_grow), int(buffer_wrap), int(buffer_fast)}) {
        const int32_t b = static_cast<int32_t>(Call("buffer_create", {V(4), V(type), V(1)}).Num());
        Call("buffer_fill", {V(b), V(0), V(buffer_u8), V('.'), V(4)});
        for (const char* text : {"", "=", "Q"}) {
            Call("buffer_base64_decode_ext", {V(b), V(text), V(0)});
            EXPECT_EQ(Check31B64Bytes(b), "....") << "type " << type << " text '" << text << "'";
        }
        Call("buffer_delete", {V(b)});
    }
}

}  // namespace
