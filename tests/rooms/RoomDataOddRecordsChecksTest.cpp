// Rooms from the data file whose records are odd, played by the runner on the
// off-screen driver and saved and loaded: views of no size, of a negative
// size or past the int range; instance records sharing an id, naming an
// object that does not exist or a layer list that does not name them; layers
// of every kind naming assets that do not exist, and two layers of one id.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "ScreenPixel.h"
#include "TestValues.h"
#include "objects/Geometry.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "rooms/Layer.h"
#include "runner/Run_State.h"

namespace {

using namespace runnerroom;
using testval::Num;
using testval::Str;

// The runner start installs the sprite module's mask tests and leaves them:
// the layer tests run later in this program count every tile pixel as hit
// only without them.
struct Check23Room_KeepSpriteHooks {
    SpriteMaskTests maskTests = g_SpriteMaskTests;
    ~Check23Room_KeepSpriteHooks() { g_SpriteMaskTests = maskTests; }
};

double Check23Room_Real(const char* name, std::vector<RValue> args)
{
    RValue r = CallBuiltin(name, std::move(args));
    const double v = r.kind == VALUE_NUMBER || r.kind == VALUE_BOOL ? r.val : -999;
    RValue_Release(&r);
    return v;
}

bool Check23Room_Said(const ConsoleCapture& c, const char* line) { return strstr(c.error.Text(), line) != nullptr; }

constexpr int32_t kSharedId = 100100, kNoObjectId = 100101, kNoElementId = 100102;

struct Check23RoomOddRecords : RunnerRoomGameTest {
    Check23Room_KeepSpriteHooks hooks;
    Check23RoomOddRecords()
    {
        projectName = "Odd23";
        PackObjectType o;
        o.name = "obj_a";
        objects = {o};
    }
    void AdjustGame(PackGame& g) override
    {
        // Room 0: views enabled, none of them drawable as given.
        PackRoom& r0 = *g.rooms[0];
        r0.flags = 1;
        PackRoomView zero;
        zero.width = 0, zero.height = 0, zero.portWidth = 0, zero.portHeight = 0;
        PackRoomView negative;
        negative.width = -320, negative.height = -240, negative.portX = -50;
        negative.portWidth = -320, negative.portHeight = -240;
        PackRoomView huge;
        huge.width = INT32_MAX, huge.height = INT32_MAX, huge.portX = INT32_MAX, huge.portY = INT32_MIN;
        huge.portWidth = INT32_MAX, huge.portHeight = INT32_MAX;
        PackRoomView follow;
        follow.followObject = 12345;
        follow.hborder = INT32_MAX, follow.vborder = INT32_MIN, follow.hspeed = INT32_MIN, follow.vspeed = INT32_MAX;
        r0.views = {zero, negative, huge, follow};

        // Room 1 (persistent): two records of one id, one of no object, one
        // that no layer lists, and layers listing ids twice or of nothing.
        PackRoom r1;
        r1.name = "room_odd_instances";
        r1.width = kRoomW, r1.height = kRoomH;
        r1.version = 2;
        r1.persistent = true;
        PackRoomInstance a;
        a.id = kSharedId;
        a.x = 10;
        PackRoomInstance b = a;
        b.x = 20;
        PackRoomInstance noObject = a;
        noObject.id = kNoObjectId;
        noObject.objectIndex = 77;
        PackRoomInstance noElement = a;
        noElement.id = kNoElementId;
        noElement.xscale = -1e30f, noElement.yscale = 0, noElement.angle = 1e30f;
        noElement.imageIndex = INT32_MIN;
        r1.instances = {a, b, noObject, noElement};
        PackLayer inst;
        inst.name = "Instances";
        inst.id = 5;
        inst.type = 2;
        inst.instanceIds = {kSharedId, kSharedId, kNoObjectId, 999999};
        PackLayer again = inst;
        again.name = "Again";
        again.id = 6;
        again.depth = 10;
        r1.layers = {inst, again};
        g.rooms.push_back(r1);
        g.header.roomOrder = {0, 1};
    }
    // Every instance of the running room is on a layer the room has, but the
    // second of the shared id, which no element can hold.
    static void ExpectOnExistingLayers(const char* when)
    {
        int32_t unplaced = 0;
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext) {
            if (i->m_layerId == -1 && i->m_id == kSharedId) {
                ++unplaced;
                continue;
            }
            EXPECT_NE(Room_FindLayer(g_RunRoom, i->m_layerId), nullptr) << when << ": instance " << i->m_id;
        }
        EXPECT_LE(unplaced, 1) << when;
    }
};

}  // namespace

// Views of no size, of negative size and past the int range: the room is
// drawn, saved and loaded without a fault, the views read back as they were,
// and a drawable view beside a view of no size shows the room.
TEST_F(Check23RoomOddRecords, ViewsOfNoNegativeOrHugeSizeDrawSaveAndLoad)
{
    Step(3);
    RoomView before[8];
    for (int v = 0; v < 8; ++v) before[v] = g_RunRoom->m_views[v];
    Check23Room_Real("game_save", {Str("odd.sav")});
    ASSERT_FALSE(Check23Room_Said(consoles, "could not be saved")) << consoles.error.Text();
    g_RunRoom->m_views[2].portX = 5;
    g_RunRoom->m_views[0].visible = false;
    Check23Room_Real("game_load", {Str("odd.sav")});
    Step(3);
    ASSERT_EQ(g_RunState.roomIndex, 0);
    for (int v = 0; v < 4; ++v) {
        const RoomView& w = g_RunRoom->m_views[v];
        EXPECT_EQ(w.visible, before[v].visible) << v;
        EXPECT_EQ(w.portX, before[v].portX) << v;
        EXPECT_EQ(w.portY, before[v].portY) << v;
        EXPECT_EQ(w.portWidth, before[v].portWidth) << v;
        EXPECT_EQ(w.portHeight, before[v].portHeight) << v;
        // The data's 2147483647 is the float 2^31, past the saved int's range.
        if (v != 2) {
            EXPECT_EQ(w.width, before[v].width) << v;
        }
        EXPECT_EQ(w.hborder, before[v].hborder) << v;
        EXPECT_EQ(w.followObject, before[v].followObject) << v;
    }
    // Only the view of no size and one of the room's size.
    for (int v = 1; v < 4; ++v) g_RunRoom->m_views[v].visible = false;
    g_RunRoom->m_views[1] = g_RunRoom->m_views[3];
    g_RunRoom->m_views[1].visible = true;
    g_RunRoom->m_views[1].x = g_RunRoom->m_views[1].y = 0;
    g_RunRoom->m_views[1].width = kRoomW, g_RunRoom->m_views[1].height = kRoomH;
    g_RunRoom->m_views[1].portX = g_RunRoom->m_views[1].portY = 0;
    g_RunRoom->m_views[1].portWidth = kRoomW, g_RunRoom->m_views[1].portHeight = kRoomH;
    g_RunRoom->m_views[1].followObject = -1;
    Step(2);
    EXPECT_EQ(ScreenPixelAt(10, 10), kRoomColour);
    EXPECT_EQ(ScreenPixelAt(kRoomW - 10, kRoomH - 10), kRoomColour);
}

// Two records of one id are both made (the second on no layer, said once
// per room start); a record of no object is not made; one that no layer
// lists goes to a layer of its depth. Leaving the persistent room, coming
// back, a save and its load, and a destroyed layer keep that.
TEST_F(Check23RoomOddRecords, SharedIdsAndUnlistedInstancesKeepTheirLayers)
{
    Step(1);
    Check23Room_Real("room_goto", {Num(1)});
    Step(2);
    ASSERT_EQ(g_RunState.roomIndex, 1);
    EXPECT_EQ(Check23Room_Real("instance_number", {Num(0)}), 3);
    EXPECT_TRUE(Check23Room_Said(consoles, "Attempting to add instance 100100 multiple times to a layer"));
    EXPECT_TRUE(Check23Room_Said(consoles, "Room instance 100101 is not created"));
    EXPECT_EQ(Instance_FindById(kNoObjectId), nullptr);
    ExpectOnExistingLayers("first visit");
    Check23Room_Real("game_save", {Str("dup.sav")});
    ASSERT_FALSE(Check23Room_Said(consoles, "could not be saved")) << consoles.error.Text();

    Check23Room_Real("room_goto", {Num(0)});
    Step(2);
    Check23Room_Real("room_goto", {Num(1)});
    Step(2);
    EXPECT_EQ(Check23Room_Real("instance_number", {Num(0)}), 3);
    ExpectOnExistingLayers("back");

    // The layer holding the first of the shared id goes, and its instance.
    Check23Room_Real("layer_destroy", {Str("Again")});
    Step(1);
    EXPECT_EQ(Check23Room_Real("instance_number", {Num(0)}), 2);
    ExpectOnExistingLayers("layer destroyed");
    Check23Room_Real("game_save", {Str("less.sav")});
    ASSERT_FALSE(Check23Room_Said(consoles, "could not be saved")) << consoles.error.Text();

    Check23Room_Real("game_load", {Str("dup.sav")});
    Step(2);
    EXPECT_EQ(Check23Room_Real("instance_number", {Num(0)}), 3);
    EXPECT_GE(Check23Room_Real("layer_get_id", {Str("Again")}), 0);
    ExpectOnExistingLayers("first save loaded");

    Check23Room_Real("game_load", {Str("less.sav")});
    Step(2);
    EXPECT_EQ(Check23Room_Real("instance_number", {Num(0)}), 2);
    EXPECT_EQ(Check23Room_Real("layer_get_id", {Str("Again")}), -1);
    ExpectOnExistingLayers("second save loaded");
    // After the load the second of the shared id has the element its first left.
    CInstance* shared = Instance_FindById(kSharedId);
    ASSERT_NE(shared, nullptr);
    EXPECT_NE(Room_FindLayer(g_RunRoom, shared->m_layerId), nullptr);

    Check23Room_Real("room_goto", {Num(0)});
    Step(2);
    Check23Room_Real("room_goto", {Num(1)});
    Step(2);
    EXPECT_EQ(Check23Room_Real("instance_number", {Num(0)}), 2);
    ExpectOnExistingLayers("back after the loads");
}

namespace {

struct Check23RoomOddLayers : RunnerRoomGameTest {
    Check23Room_KeepSpriteHooks hooks;
    Check23RoomOddLayers() { projectName = "OddLayers23"; }
    void AdjustGame(PackGame& g) override
    {
        PackRoom& r = *g.rooms[0];
        r.version = 3;
        r.sequences = {9999, -1};
        PackLayer bg;
        bg.name = "Bg";
        bg.id = 3;
        bg.type = 1;
        bg.depth = 100;
        bg.bgSprite = 9999;
        bg.bgStretch = true;
        bg.bgHtiled = bg.bgVtiled = true;
        bg.bgImageIndex = -1e30f;
        bg.bgImageSpeed = 1e30f;
        PackLayer assets;
        assets.name = "Assets";
        assets.id = 4;
        assets.type = 3;
        PackLayerAsset sp;
        sp.name = "s";
        sp.index = 9999;
        sp.xscale = 1e30f;
        sp.position = -1e30f;
        assets.sprites = {sp, sp};
        assets.sequences = {sp};
        assets.particles = {sp};
        PackLegacyTile t;
        t.background = 9999;
        t.width = -5;
        t.height = INT32_MAX;
        assets.tiles = {t};
        PackLayer tm;
        tm.name = "Tiles";
        tm.id = 5;
        tm.type = 4;
        tm.tileset = 9999;
        tm.tilemapWidth = 2;
        tm.tilemapHeight = 2;
        tm.cells = {0xFFFFFFFFu, 1, 2, 0x7FFFFu};
        PackLayer fx;
        fx.name = "Fx";
        fx.id = 6;
        fx.type = 6;
        fx.effectType = std::string("_no_such_effect");
        fx.effectParams = {{0, "g_X", std::string("nan")}, {2, "g_T", std::string("no_texture")}};
        PackLayer same = bg;  // a second layer of the same id
        same.name = "Same";
        r.layers = {bg, assets, tm, fx, same};
        PackRoom second;
        second.name = "room_two";
        second.width = kRoomW, second.height = kRoomH;
        g.rooms.push_back(second);
        g.header.roomOrder = {0, 1};
    }
};

}  // namespace

// Layers of every kind naming sprites, tile sets, sequences, particle types
// and an effect the game does not have are drawn, saved, loaded, destroyed
// and made again by a restart of the room; the room shows what it showed first.
TEST_F(Check23RoomOddLayers, LayersNamingAssetsThatDoNotExistPlayThrough)
{
    Step(3);
    // The background layer of no sprite fills the room with its colour.
    const uint32_t shown = ScreenPixelAt(10, 10);
    EXPECT_EQ(shown, 0xFFFFFFu);
    Check23Room_Real("game_save", {Str("l.sav")});
    ASSERT_FALSE(Check23Room_Said(consoles, "could not be saved")) << consoles.error.Text();
    Check23Room_Real("room_goto", {Num(1)});
    Step(2);
    Check23Room_Real("game_load", {Str("l.sav")});
    Step(3);
    ASSERT_EQ(g_RunState.roomIndex, 0);
    EXPECT_GE(Check23Room_Real("layer_get_id", {Str("Tiles")}), 0);
    EXPECT_GE(Check23Room_Real("layer_get_id", {Str("Fx")}), 0);
    // One of the two layers of id 3 is found by it; the other keeps drawing.
    Check23Room_Real("layer_destroy", {Num(3)});
    Step(2);
    Check23Room_Real("room_restart", {});
    Step(2);
    EXPECT_EQ(g_RunState.roomIndex, 0);
    EXPECT_GE(Check23Room_Real("layer_get_id", {Str("Bg")}), 0);
    EXPECT_EQ(ScreenPixelAt(10, 10), shown);
}
