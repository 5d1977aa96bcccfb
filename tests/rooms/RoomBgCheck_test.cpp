// The legacy backgrounds of a room definition: a data file written with a
// background list, read by the room reader, gives the room that starts from
// it those slots (read through the background_* built-in variables, a
// stretched one scaled to the room); rooms copied from it keep them; a
// damaged list refuses the room with a line.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "../runner/RoomGame.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "TestValues.h"
#include "core/Variable_BuiltIn.h"
#include "rooms/Background.h"
#include "rooms/Layer.h"
#include "rooms/Room_Backgrounds.h"
#include "runner/Run_RoomTable.h"

namespace {

using testval::Num;

enum : int32_t { BG_SKY, BG_EMPTY, BG_MISSING = 9 };

struct RoomBgCheck : roomtest::TwoRoomGameTest {
    ConsoleCapture capture;
    std::vector<uint8_t> file;

    void SetUp() override
    {
        TwoRoomGameTest::SetUp();
        Room_InstallHooks();
        // The built-in functions and variables as start-up attaches them.
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        Variable_BuiltIn_Init();
        Background_InitAll();
        // A 320 x 240 background, and one whose image has no size.
        auto* sky = new CBackground();
        sky->m_width = 320;
        sky->m_height = 240;
        ASSERT_EQ(Background_Add(sky, "bg_sky"), BG_SKY);
        ASSERT_EQ(Background_Add(new CBackground(), "bg_empty"), BG_EMPTY);
    }
    void TearDown() override
    {
        Function_Free();
        Variable_BuiltIn_Free();
        TwoRoomGameTest::TearDown();
        Background_FreeAll();
    }

    // Room 0 ("field", 640 x 480) holds nine background records: slot 0
    // stretched over bg_sky, 1 stretched over bg_empty, 2 stretched over a
    // background that does not exist, 3 bg_sky unstretched, 4..7 (and the
    // ninth record, beyond the slots) plain ones at x = 40 + record number.
    // Room 1 ("hall", 800 x 600) has none. `damage` edits the packed file
    // before the reader sees it.
    bool Load(const std::function<void(std::vector<uint8_t>&)>& damage = nullptr)
    {
        PackGame g;
        g.header.roomOrder = {0, 1};
        g_GameHeader.version2 = false;
        PackRoom r0, r1;
        r0.name = "field";
        r0.width = 640;
        r0.height = 480;
        r0.backgrounds = {
            {true, true, BG_SKY, 5, -7, false, true, 2, -3, true},
            {false, false, BG_EMPTY, 0, 0, true, false, 0, 0, true},
            {true, false, BG_MISSING, 0, 0, true, true, 0, 0, true},
            {true, false, BG_SKY, 0, 0, true, true, 0, 0, false},
        };
        for (int32_t k = 4; k < 9; ++k)
            r0.backgrounds.push_back({true, false, BG_SKY, 40 + k, 0, true, true, 0, 0, false});
        r1.name = "hall";
        r1.width = 800;
        r1.height = 600;
        g.rooms = {r0, r1};
        std::string error;
        EXPECT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        if (damage) damage(file);
        g_WadFile = {file.data(), static_cast<uint32_t>(file.size())};
        g_GameHeader.roomOrder = {0, 1};
        return roomtest::ReadChunk(file, "ROOM", Room_LoadChunk);
    }

    static uint32_t U32At(const std::vector<uint8_t>& f, uint32_t at)
    {
        uint32_t v = 0;
        memcpy(&v, f.data() + at, 4);
        return v;
    }
    static void PutU32(std::vector<uint8_t>& f, uint32_t at, uint32_t v) { memcpy(f.data() + at, &v, 4); }
    // The offset of room 0's definition record.
    static uint32_t FirstRoomRecord(const std::vector<uint8_t>& f)
    {
        for (uint32_t at = 8; at + 8 <= f.size(); at += 8 + U32At(f, at + 4))
            if (memcmp(f.data() + at, "ROOM", 4) == 0) return U32At(f, at + 12);
        return 0;
    }

    static double Read(const char* name, int32_t slot)
    {
        RValue r;
        RValue_InitUndefined(&r);
        EXPECT_TRUE(Variable_GetBuiltIn(nullptr, Variable_BuiltIn_Find(name), slot, &r)) << name;
        const double v = (r.kind & KIND_MASK) == VALUE_NUMBER || (r.kind & KIND_MASK) == VALUE_BOOL ? r.val : NAN;
        RValue_Release(&r);
        return v;
    }
    static double Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = r.val;
        RValue_Release(&r);
        return v;
    }
};

struct SlotValues {
    double visible, foreground, index, x, y, htiled, vtiled, hspeed, vspeed, xscale, yscale;
};

// Every background_* variable of a slot of the running room.
void ExpectSlot(int32_t slot, const SlotValues& want)
{
    const struct {
        const char* name;
        double value;
    } fields[] = {
        {"background_visible", want.visible}, {"background_foreground", want.foreground},
        {"background_index", want.index},     {"background_x", want.x},
        {"background_y", want.y},             {"background_htiled", want.htiled},
        {"background_vtiled", want.vtiled},   {"background_hspeed", want.hspeed},
        {"background_vspeed", want.vspeed},   {"background_xscale", want.xscale},
        {"background_yscale", want.yscale},   {"background_blend", 0xFFFFFF},
        {"background_alpha", 1},
    };
    for (const auto& f : fields)
        EXPECT_EQ(RoomBgCheck::Read(f.name, slot), f.value) << f.name << '[' << slot << ']';
}

TEST_F(RoomBgCheck, TheStartedRoomHoldsItsDefinitionsBackgrounds)
{
    ASSERT_TRUE(Load()) << capture.error.Text();
    Run_Start();
    ASSERT_NE(g_RunRoom, nullptr);
    ASSERT_NE(g_RunRoom, Room_Get(0));
    // Stretched on 640 x 480 over 320 x 240: scale 2 x 2.
    ExpectSlot(0, {1, 1, BG_SKY, 5, -7, 0, 1, 2, -3, 2, 2});
    // No size, no background: the scale stays 1; unstretched likewise.
    ExpectSlot(1, {0, 0, BG_EMPTY, 0, 0, 1, 0, 0, 0, 1, 1});
    ExpectSlot(2, {1, 0, BG_MISSING, 0, 0, 1, 1, 0, 0, 1, 1});
    ExpectSlot(3, {1, 0, BG_SKY, 0, 0, 1, 1, 0, 0, 1, 1});
    // Records 4..7 fill slots 4..7; the ninth is beyond the slots.
    for (int32_t k = 4; k < 8; ++k) ExpectSlot(k, {1, 0, BG_SKY, 40.0 + k, 0, 1, 1, 0, 0, 1, 1});
    EXPECT_EQ(Read("background_width", 0), 320);

    // The running room's slots are its own: a change leaves the definition's.
    RValue x = Num(100);
    ASSERT_TRUE(Variable_SetBuiltIn(nullptr, Variable_BuiltIn_Find("background_x"), 0, &x));
    Run_Frame();
    EXPECT_EQ(Read("background_x", 0), 102);  // scrolled by its hspeed
    EXPECT_EQ(Room_GetBackgrounds(Room_Get(0))[0].x, 5);
}

TEST_F(RoomBgCheck, RoomsCopiedFromTheDefinitionKeepItsBackgrounds)
{
    ASSERT_TRUE(Load()) << capture.error.Text();
    Run_Start();
    ASSERT_NE(g_RunRoom, nullptr);

    // room_duplicate: the copy keeps them; started, the room reads them.
    const double copy = Call("room_duplicate", {Num(0)});
    ASSERT_EQ(copy, 2);
    Call("room_goto", {Num(copy)});
    Run_Frame();
    ASSERT_EQ(g_RunRoom, Run_GetRoom(2)) << "the duplicate did not start";
    ExpectSlot(0, {1, 1, BG_SKY, 5, -7, 0, 1, 2, -3, 2, 2});
    ExpectSlot(7, {1, 0, BG_SKY, 47, 0, 1, 1, 0, 0, 1, 1});

    // room_assign: the room takes the source's slots, defaults when the
    // source has none.
    Call("room_assign", {Num(1), Num(0)});
    EXPECT_EQ(Room_GetBackgrounds(Room_Get(1))[3].index, BG_SKY);
    EXPECT_EQ(Room_GetBackgrounds(Room_Get(1))[0].xscale, 2);
    ASSERT_EQ(Call("room_add", {}), 3);
    Call("room_assign", {Num(1), Num(3)});
    EXPECT_EQ(Room_GetBackgrounds(Room_Get(1))[0].index, -1);
    EXPECT_EQ(Room_GetBackgrounds(Room_Get(1))[0].xscale, 1);
    EXPECT_FALSE(Room_GetBackgrounds(Room_Get(1))[3].visible);
}

TEST_F(RoomBgCheck, DamagedBackgroundListRefusesTheRoom)
{
    const char* const leaves = "its background list leaves the file";
    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* said;
    } cases[] = {
        {"list beyond the file",
         [](std::vector<uint8_t>& f) { PutU32(f, FirstRoomRecord(f) + 40, static_cast<uint32_t>(f.size()) + 16); },
         leaves},
        {"count past the file",
         [](std::vector<uint8_t>& f) { PutU32(f, U32At(f, FirstRoomRecord(f) + 40), 0x10000000u); }, leaves},
        // Said as what it is: the list fits in the file, its count does not.
        {"negative count", [](std::vector<uint8_t>& f) { PutU32(f, U32At(f, FirstRoomRecord(f) + 40), 0xFFFFFFFFu); },
         "its background list has a negative count (-1)"},
        {"record leaving the file",
         [](std::vector<uint8_t>& f) {
             const uint32_t list = U32At(f, FirstRoomRecord(f) + 40);
             PutU32(f, list + 4 + 3 * 4, static_cast<uint32_t>(f.size()) - 20);
         },
         leaves},
    };
    for (const auto& c : cases) {
        capture.error.Clear();
        uint32_t record = 0;
        EXPECT_FALSE(Load([&](std::vector<uint8_t>& f) {
            record = FirstRoomRecord(f);
            c.damage(f);
        })) << c.what;
        ASSERT_NE(record, 0u);
        const std::string line =
            "Bad ROOM record at " + std::to_string(record) + ": " + c.said + "\n";
        EXPECT_NE(std::string(capture.error.Text()).find(line), std::string::npos)
            << c.what << ": " << capture.error.Text();
        Room_InitAll();
    }
}

}  // namespace
