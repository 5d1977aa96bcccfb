// Memory streams moved out of range, and hash maps under delete-and-re-add.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/CHashMap.h"
#include "platform/MemoryManager.h"
#include "platform/Stream.h"

namespace {

std::string StreamHex(CStream& s)
{
    char* text = s.ToHexString();
    std::string result = text ? text : "(null)";
    if (text) MEM_FREE(text);
    return result;
}

int32_t s_mapReleases = 0;
void CountMapRelease(int32_t*, int32_t*) { ++s_mapReleases; }

}  // namespace

// Before the start nothing is read or written and the stream keeps its bytes;
// past the end reads give nothing and a write grows the stream over a zero gap.
TEST(StreamCheck, SeeksOutOfRange)
{
    CStream s(0);
    s.WriteInteger(0x04030201);
    EXPECT_EQ(s.Seek(-6, 1), -2);
    EXPECT_EQ(s.ReadInteger(), 0);
    EXPECT_EQ(s.ReadInt64(), 0);
    EXPECT_EQ(s.ReadString(), nullptr);
    char buf[4] = {1, 1, 1, 1};
    EXPECT_EQ(s.Read(buf, 4), 0);
    EXPECT_EQ(s.Write("ab", 2), 0);
    s.WriteInteger(7);
    s.WriteString("xyz");
    EXPECT_EQ(s.GetPosition(), -2);
    EXPECT_EQ(s.GetSize(), 4);
    EXPECT_EQ(StreamHex(s), "(null)");
    s.Seek(0, 2);
    EXPECT_EQ(StreamHex(s), "01020304");

    EXPECT_EQ(s.Seek(2, 2), 6);  // past the end
    EXPECT_EQ(s.ReadInteger(), 0);
    EXPECT_EQ(s.GetPosition(), 6);
    EXPECT_EQ(s.Read(buf, 4), 0);
    EXPECT_EQ(s.Seek(5, 9), 6);  // an unknown origin leaves the position
    s.WriteInteger(0x0D0C0B0A);
    EXPECT_EQ(s.GetSize(), 10);  // max(2 x 4, 6 + 4)
    EXPECT_EQ(StreamHex(s), "01020304" "0000" "0A0B0C0D");
}

// Deleting leaves no tombstones: churn at a fixed count never grows the map,
// each dropped entry is released once and every key that stays is found.
TEST(HashMapCheck, DeleteAndReAddChurn)
{
    s_mapReleases = 0;
    CHashMap<int32_t, int32_t> map(8, CountMapRelease);
    int32_t live[4] = {0, 1, 2, 3};
    for (int32_t k : live) map.Insert(k, k);
    for (int32_t round = 1; round <= 50; ++round) {
        int32_t& slot = live[round % 4];
        ASSERT_TRUE(map.Delete(slot)) << round;
        EXPECT_FALSE(map.Delete(slot));
        EXPECT_EQ(map.Find(slot), nullptr);
        slot = 1000 + round;
        map.Insert(slot, slot);
    }
    EXPECT_EQ(map.Capacity(), 8);
    EXPECT_EQ(map.Count(), 4);
    EXPECT_EQ(s_mapReleases, 50);
    int32_t walked = 0;
    for (auto& e : map) {
        ++walked;
        EXPECT_EQ(e.key, e.value);
        ASSERT_NE(map.Find(e.key), nullptr);
        EXPECT_EQ(*map.FindValue(e.key), e.value);
    }
    EXPECT_EQ(walked, 4);

    // Deleted and inserted again: one entry, the new value, no release on re-add.
    CHashMap<int32_t, int32_t> again(8, CountMapRelease);
    s_mapReleases = 0;
    for (int32_t k = 0; k < 5; ++k) again.Insert(k * 8, k);
    ASSERT_TRUE(again.Delete(8));
    again.Insert(8, 99);
    EXPECT_EQ(again.Count(), 5);
    EXPECT_EQ(*again.FindValue(8), 99);
    for (int32_t k : {0, 16, 24, 32}) EXPECT_EQ(*again.FindValue(k), k / 8) << k;
    EXPECT_EQ(s_mapReleases, 1);
    EXPECT_EQ(again.Capacity(), 8);
    again.Insert(40, 5);  // the sixth entry: count 5 passes the threshold 4
    EXPECT_EQ(again.Capacity(), 16);
    for (int32_t k : {0, 8, 16, 24, 32, 40}) EXPECT_NE(again.Find(k), nullptr) << k;
}
