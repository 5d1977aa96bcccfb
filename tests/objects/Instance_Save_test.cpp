// The saved instance record: a round trip reproduces the bytes, the fields
// that the object type decides are re-derived on reading, and damaged
// records are refused with the instance left as it was.
#include <cstring>
#include <map>
#include <string>

#include "ConsoleCapture.h"
#include "Event_TestGame.h"
#include "core/Code_Variable.h"
#include "core/IBuffer.h"
#include "core/ValueText.h"

using namespace objtest;

namespace {

bool SaveSpriteExists(int32_t s) { return s >= 0 && s < 3; }
int32_t SaveFrameCount(int32_t) { return 1; }

// 0 "plain", 1 "solid"
struct InstanceSave : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        g_pSpriteExists = SaveSpriteExists;
        g_pSpriteFrameCount = SaveFrameCount;
        ObjectDef solid{"solid"};
        solid.solid = true;
        ASSERT_TRUE(LoadGame({ObjectDef{"plain"}, solid}));
    }
    void TearDown() override
    {
        g_pSpriteExists = nullptr;
        g_pSpriteFrameCount = nullptr;
        GameTest::TearDown();
    }
    // An instance with every part of the record filled in.
    CInstance* Sample()
    {
        CInstance* i = Create(0, 12.5f, -3);
        i->m_spriteIndex = 2;
        i->m_imageIndex = 1.5f;
        i->m_imageBlend = 0x123456;
        i->m_maskIndex = 1;
        i->m_hspeed = 3;
        i->m_vspeed = -4;
        i->m_bboxLeft = 1, i->m_bboxRight = 2, i->m_bboxTop = 3, i->m_bboxBottom = 4;
        i->m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;
        i->SetAlarm(3, 17);
        i->SetPathIndex(0);
        i->SetPathPosition(1);
        i->SetPathScale(2.5f);
        i->SetPathEndAction(3);
        i->SetTimelineIndex(4);
        i->SetTimelinePosition(7.25f);
        i->m_layerId = 9;
        RValue_InitReal(i->SlotById(Code_Variable_Lookup("hp")), 42);
        RValue_InitString(i->SlotById(Code_Variable_Lookup("name")), "ship");
        return i;
    }
    // A load reads a record into an instance the id map does not hold (its
    // room enters it under the saved id after): one left there under its own
    // id while the record gives it another would stay there once freed.
    static bool ReadRecord(CInstance* b, IBuffer* in)
    {
        Instance_RemoveFromIdMap(b);
        return b->Deserialise(in, true);
    }
    static std::vector<uint8_t> Bytes(IBuffer& b) { return {b.Data(), b.Data() + b.UsedSize()}; }
    static std::vector<uint8_t> Save(CInstance* i)
    {
        IBuffer b(64, buffer_grow, 1);
        i->Serialise(&b);
        return Bytes(b);
    }
};

TEST_F(InstanceSave, RoundTripIsByteExact)
{
    CInstance* a = Sample();
    std::vector<uint8_t> saved = Save(a);
    CInstance* b = Create(1, 0, 0);
    IBuffer in(saved.data(), static_cast<int32_t>(saved.size()), buffer_fixed, 1, false);
    ASSERT_TRUE(ReadRecord(b, &in));
    // Taking the object type marks the box out of date; the saved box is
    // the current one here.
    EXPECT_TRUE(b->m_instanceFlags & INSTANCE_BBOX_DIRTY);
    b->m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    EXPECT_EQ(b->m_id, a->m_id);
    EXPECT_EQ(b->m_objectIndex, 0);
    EXPECT_EQ(b->m_x, 12.5f);
    EXPECT_EQ(b->m_bboxRight, 2.0f);
    EXPECT_EQ(b->m_bboxTop, 3.0f);
    EXPECT_EQ(b->GetAlarm(3), 17);
    ASSERT_NE(b->m_pathTimeline, nullptr);
    EXPECT_EQ(b->m_pathTimeline->pathPosition, 1.0f);
    EXPECT_EQ(b->m_pathTimeline->pathScale, 2.5f);
    EXPECT_EQ(b->m_pathTimeline->timelinePosition, 7.25f);
    EXPECT_EQ(b->m_layerId, 9);
    EXPECT_EQ(RValue_AsReal(b->SlotById(Code_Variable_Lookup("hp"))), 42);
    // Every row up to the member count is the same; the members come in the
    // map's order, which for two ids sharing a home slot follows the order
    // they went in (and so the ids the earlier tests left the names).
    const std::vector<uint8_t> again = Save(b);
    const size_t fixedRows = (44 + 13 + 2) * 4;
    ASSERT_EQ(again.size(), saved.size());
    EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.begin() + fixedRows),
              std::vector<uint8_t>(saved.begin(), saved.begin() + fixedRows));
    auto members = [](CInstance* i) {
        std::map<int32_t, std::string> out;
        i->m_slotMap->ForEach([&](int32_t id, RValue* v) {
            IBuffer b(16, buffer_grow, 1);
            RValue_WriteToBuffer(v, &b);
            out[id] = std::string(reinterpret_cast<const char*>(b.Data()), b.UsedSize());
        });
        return out;
    };
    EXPECT_EQ(members(b), members(a));
}

TEST_F(InstanceSave, RecordLayout)
{
    CInstance* a = Create(0, 5, 6);
    a->m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    a->m_bboxLeft = 10, a->m_bboxTop = 20, a->m_bboxRight = 30, a->m_bboxBottom = 40;
    std::vector<uint8_t> s = Save(a);
    // 30 fixed rows, persistent, 12 alarms, no path (a single 0), layer, no members.
    ASSERT_EQ(s.size(), (30u + 1 + 12 + 1 + 1 + 1) * 4);
    auto f32 = [&](int row) {
        float v;
        memcpy(&v, s.data() + (row - 1) * 4, 4);
        return v;
    };
    auto s32 = [&](int row) {
        int32_t v;
        memcpy(&v, s.data() + (row - 1) * 4, 4);
        return v;
    };
    EXPECT_EQ(s32(1), a->m_id);
    EXPECT_EQ(f32(14), 5.0f);
    EXPECT_EQ(f32(27), 10.0f);  // left, right, top, bottom
    EXPECT_EQ(f32(28), 30.0f);
    EXPECT_EQ(f32(29), 20.0f);
    EXPECT_EQ(f32(30), 40.0f);
    EXPECT_EQ(s32(44), 0);
    EXPECT_EQ(s32(46), 0);

    // No path record is made on reading a record without one.
    CInstance* b = Create(0);
    IBuffer in(s.data(), static_cast<int32_t>(s.size()), buffer_fixed, 1, false);
    ASSERT_TRUE(ReadRecord(b, &in));
    EXPECT_EQ(b->m_pathTimeline, nullptr);
}

// Solid is read back as game code left it (not the object's default); the
// on-layer bit is the reading instance's own.
TEST_F(InstanceSave, SavedSolidAndFreshLayerBitStay)
{
    CInstance* a = Create(0);
    a->m_instanceFlags |= INSTANCE_SOLID | INSTANCE_ON_LAYER;
    std::vector<uint8_t> s = Save(a);
    CInstance* b = Create(0);
    b->m_instanceFlags &= ~INSTANCE_ON_LAYER;
    IBuffer in(s.data(), static_cast<int32_t>(s.size()), buffer_fixed, 1, false);
    ASSERT_TRUE(ReadRecord(b, &in));
    EXPECT_TRUE(b->m_instanceFlags & INSTANCE_SOLID);
    EXPECT_FALSE(b->m_instanceFlags & INSTANCE_ON_LAYER);
}

TEST_F(InstanceSave, DamagedRecordsAreRefusedAndChangeNothing)
{
    std::vector<uint8_t> good = Save(Sample());
    auto put = [](std::vector<uint8_t> s, size_t row, int32_t v) {
        memcpy(s.data() + (row - 1) * 4, &v, 4);
        return s;
    };
    const size_t memberCountRow = 44 + 13 + 2;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"inside the fixed rows", {good.begin(), good.begin() + 50}},
        {"inside the path block", {good.begin(), good.begin() + 47 * 4}},
        {"before the member count", {good.begin(), good.begin() + (memberCountRow - 1) * 4}},
        {"inside the last member", {good.begin(), good.end() - 10}},
        {"unknown object", put(good, 3, 77)},
        {"negative object", put(good, 3, -5)},
        {"sprite below -1", put(good, 4, -2)},
        {"mask below -1", put(good, 12, -3)},
        {"negative member count", put(good, memberCountRow, -1)},
        {"member count beyond the bytes", put(good, memberCountRow, 1000000)},
        {"negative variable id", put(good, memberCountRow + 1, -7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* b = Create(1, 4, 5);
        const int32_t id = b->m_id;
        const uint32_t flags = b->m_instanceFlags;
        std::vector<uint8_t> bytes = c.bytes;
        if (bytes.empty()) bytes.push_back(0);  // a buffer needs a block
        IBuffer in(bytes.data(), static_cast<int32_t>(c.bytes.empty() ? 0 : bytes.size()), buffer_fixed, 1, false);
        ConsoleCapture capture;
        EXPECT_FALSE(b->Deserialise(&in, true));
        EXPECT_NE(std::string(capture.error.Text()).find("Saved instance record refused"), std::string::npos);
        EXPECT_EQ(b->m_id, id);
        EXPECT_EQ(b->m_objectIndex, 1);
        EXPECT_EQ(b->m_instanceFlags, flags);
        EXPECT_EQ(b->m_x, 4.0f);
        EXPECT_EQ(b->m_pathTimeline, nullptr);
        EXPECT_EQ(b->m_slotMap == nullptr || b->m_slotMap->Count() == 0, true);
    }
}

}  // namespace
