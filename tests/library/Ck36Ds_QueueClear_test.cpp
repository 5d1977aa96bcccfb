// A cleared queue keeps its storage, its slots undefined, until the next
// enqueue sizes it again: the text of a queue refilled after a clear shows
// those slots as undefined, and only slots the storage grows into as 0.
#include <string>

#include "DsTestUtil.h"

using namespace ds_test;

namespace {

using Ck36DsQueueClear = DsTest;

// The stream of int32 n as hexadecimal text (little-endian).
std::string Ck36DsQueueClear_Int(int32_t n)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < 4; ++i) {
        const auto b = static_cast<uint8_t>(static_cast<uint32_t>(n) >> (8 * i));
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

std::string Ck36DsQueueClear_Repeat(const std::string& part, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += part;
    return s;
}

const std::string kCk36Undefined = Ck36DsQueueClear_Int(5);
const std::string kCk36Zero = Ck36DsQueueClear_Int(0) + "0000000000000000";

}  // namespace

TEST_F(Ck36DsQueueClear, SlotsAClearLeftAreUndefinedInTheNextText)
{
    V q = Call("ds_queue_create");
    Call("ds_queue_enqueue", {q, V(1), V(2), V(3)});
    Call("ds_queue_clear", {q});
    // Capacity 0: no slots are written.
    EXPECT_EQ(Call("ds_queue_write", {q}).Text(),
              Ck36DsQueueClear_Int(203) + Ck36DsQueueClear_Int(0) + Ck36DsQueueClear_Int(0) + Ck36DsQueueClear_Int(0));

    Call("ds_queue_enqueue", {q, V("x")});
    const std::string head =
        Ck36DsQueueClear_Int(203) + Ck36DsQueueClear_Int(1) + Ck36DsQueueClear_Int(0) + Ck36DsQueueClear_Int(16);
    const std::string x = Ck36DsQueueClear_Int(1) + Ck36DsQueueClear_Int(1) + "78";
    EXPECT_EQ(Call("ds_queue_write", {q}).Text(), head + x + Ck36DsQueueClear_Repeat(kCk36Undefined, 15));

    // Growing past the kept storage: the new slots are the number 0.
    for (int i = 1; i < 17; ++i) Call("ds_queue_enqueue", {q, V("x")});
    const std::string grown =
        Ck36DsQueueClear_Int(203) + Ck36DsQueueClear_Int(17) + Ck36DsQueueClear_Int(0) + Ck36DsQueueClear_Int(32);
    EXPECT_EQ(Call("ds_queue_write", {q}).Text(),
              grown + Ck36DsQueueClear_Repeat(x, 17) + Ck36DsQueueClear_Repeat(kCk36Zero, 15));
    EXPECT_EQ(Call("ds_queue_size", {q}).Num(), 17.0);
    EXPECT_EQ(Call("ds_queue_head", {q}).Text(), "x");

    // A text read into a cleared queue gives it the text's storage, the slots
    // outside the window the number 0.
    V fresh = Call("ds_queue_create");
    Call("ds_queue_enqueue", {fresh, V(7)});
    const std::string text = Call("ds_queue_write", {fresh}).Text();
    Call("ds_queue_clear", {q});
    Call("ds_queue_read", {q, V(text.c_str())});
    EXPECT_EQ(Call("ds_queue_write", {q}).Text(), text);
}

TEST_F(Ck36DsQueueClear, AQueueClearedFromLargerStorageShrinksToTheNextEnqueue)
{
    V q = Call("ds_queue_create");
    for (int i = 0; i < 40; ++i) Call("ds_queue_enqueue", {q, V("s")});
    Call("ds_queue_clear", {q});
    Call("ds_queue_enqueue", {q, V(7)});
    const std::string text = Call("ds_queue_write", {q}).Text();
    EXPECT_EQ(text, Ck36DsQueueClear_Int(203) + Ck36DsQueueClear_Int(1) + Ck36DsQueueClear_Int(0) +
                        Ck36DsQueueClear_Int(16) + Ck36DsQueueClear_Int(0) + "0000000000001C40" +
                        Ck36DsQueueClear_Repeat(kCk36Undefined, 15));
    // What it wrote reads back to the same queue, and copies keep it.
    V other = Call("ds_queue_create");
    Call("ds_queue_read", {other, V(text.c_str())});
    V copy = Call("ds_queue_create");
    Call("ds_queue_copy", {copy, q});
    for (V* each : {&other, &copy}) {
        EXPECT_EQ(Call("ds_queue_size", {*each}).Num(), 1.0);
        EXPECT_EQ(Call("ds_queue_dequeue", {*each}).Num(), 7.0);
    }
    // The dequeued slot holds the number 0; the cleared slots stay undefined.
    EXPECT_EQ(Call("ds_queue_write", {copy}).Text(), Ck36DsQueueClear_Int(203) + Ck36DsQueueClear_Int(1) +
                                                         Ck36DsQueueClear_Int(1) + Ck36DsQueueClear_Int(16) +
                                                         kCk36Zero + Ck36DsQueueClear_Repeat(kCk36Undefined, 15));
}
