// The debugger's data requests as a debugger client sends them, read back
// field by field: what a connection is told depends on what was sent on it.
#include <gtest/gtest.h>

#include "../objects/Event_TestGame.h"
#include "LinkClient.h"
#include "LinkGame.h"
#include "debug/Debug_Link.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "core/Code_Entry.h"
#include "debug/Debug_LinkState.h"
#include "library/Buffer_Manager.h"
#include "library/DsGrid.h"

using namespace link_test;

namespace {

struct LinkCmdCheckTest : LinkGameTest {
    void Reconnect()
    {
        client.reset();
        ASSERT_TRUE(PumpUntil([] { return !Debug_IsConnected(); }));
        client = std::make_unique<Client>(Debug_LinkPort());
        ASSERT_TRUE(client->Login());
    }
};

// One member of an instance's own variables: its id, or -1 and its name.
struct Member {
    int32_t id;
    std::string name;
};

// Command 7 for one instance: its own variables (the fixed fields skipped).
std::vector<Member> InstanceMembers(Client& c, int32_t id)
{
    std::vector<uint8_t> p;
    Put32(p, 1);
    Put32(p, static_cast<uint32_t>(id));
    const std::vector<uint8_t> reply = c.Ask(7, p);
    Cursor cur{reply};
    EXPECT_EQ(cur.U32(), 7u);
    EXPECT_EQ(cur.U32(), 1u);
    EXPECT_EQ(cur.S32(), id);
    EXPECT_EQ(cur.U32(), 1u);
    cur.Take(4 * 80);                                                // fields 1 to 80 (version-2 data)
    EXPECT_EQ(cur.U32(), static_cast<uint32_t>(VALUE_UNDEFINED));  // no sequence instance
    std::vector<Member> out;
    const uint32_t n = cur.U32();
    for (uint32_t i = 0; i < n && cur.Left() > 0; ++i) {
        Member m{cur.S32(), {}};
        if (m.id == -1) m.name = cur.Str();
        const uint32_t kind = cur.U32();
        if (kind == VALUE_STRING) cur.Str();
        else if (kind == VALUE_NUMBER || kind == VALUE_BOOL) cur.F64();
        out.push_back(m);
    }
    EXPECT_EQ(cur.Left(), 0u);
    return out;
}

// Variable ids travel as numbers only to a debugger that was sent their
// names with the game description; a debugger connecting afterwards gets
// names until it asks for the description itself.
TEST_F(LinkCmdCheckTest, VariableIdsOnlyToAConnectionThatWasSentTheNames)
{
    CInstance* inst = Create(0, 12, 34);
    RValue v;
    RValue_InitString(&v, "hello");
    RValue_Assign(inst->FindOrAllocValue("greeting"), &v);
    RValue_Release(&v);
    const int32_t greeting = Code_Variable_Lookup("greeting");
    auto sentAs = [&] {
        for (const Member& m : InstanceMembers(*client, inst->m_id))
            if (m.id == greeting || m.name == "greeting") return m;
        ADD_FAILURE() << "greeting not listed";
        return Member{-2, {}};
    };
    struct Stage {
        const char* name;
        std::function<void()> before;
        bool byId;
    };
    const std::vector<Stage> stages = {
        {"before the description", [] {}, false},
        {"after it", [&] { client->Ask(2); }, true},
        {"on a new connection", [&] { Reconnect(); }, false},
        {"after its own description", [&] { client->Ask(2); }, true},
    };
    for (const Stage& s : stages) {
        SCOPED_TRACE(s.name);
        s.before();
        const Member m = sentAs();
        if (s.byId) {
            EXPECT_EQ(m.id, greeting);
        } else {
            EXPECT_EQ(m.id, -1);
            EXPECT_EQ(m.name, "greeting");
        }
    }
}

// Every fixed field of an instance record in its place: each set to a value
// of its own so that two fields swapped or a field left out shows.
TEST_F(LinkCmdCheckTest, InstanceRecordFieldsComeInTheirOrder)
{
    CInstance* inst = Create(0, 12, 34);
    ASSERT_NE(inst, nullptr);
    inst->m_direction = 5;
    inst->m_friction = 6;
    inst->m_gravity = 7;
    inst->m_gravityDirection = 8;
    inst->m_hspeed = 9;
    inst->m_vspeed = 10;
    inst->m_speed = 11;
    inst->m_xPrevious = 12.5f;
    inst->m_yPrevious = 13.5f;
    inst->m_imageAlpha = 0.25f;
    inst->m_imageAngle = 16;
    inst->m_imageBlend = 0x123456;
    inst->m_imageIndex = 2;
    inst->m_imageSpeed = 0.5f;
    inst->m_imageXScale = 3;
    inst->m_imageYScale = 4;
    for (int32_t a = 0; a < INSTANCE_ALARM_COUNT; ++a) inst->SetAlarm(a, 100 + a);
    InstancePathTimeline* pt = inst->PathTimeline();
    pt->pathIndex = 3;
    pt->pathPosition = 0.75f;
    pt->pathPositionPrevious = 0.5f;
    pt->pathEndAction = 2;
    pt->pathScale = 1.5f;
    pt->pathSpeed = 4.5f;
    pt->pathOrientation = 90;
    pt->timelineIndex = 6;
    pt->timelineSpeed = 2.5f;
    pt->timelinePosition = 7.5f;
    inst->m_xStart = 42;
    inst->m_yStart = 43;
    inst->m_depth = -45;
    inst->m_maskIndex = -1;
    inst->m_layerId = 80;
    inst->m_instanceFlags = (inst->m_instanceFlags & ~(INSTANCE_BBOX_DIRTY | INSTANCE_SOLID | INSTANCE_TIMELINE_LOOP)) |
                            INSTANCE_PERSISTENT | INSTANCE_VISIBLE | INSTANCE_TIMELINE_RUNNING;
    inst->m_bboxTop = 49;
    inst->m_bboxBottom = 50;
    inst->m_bboxLeft = 51;
    inst->m_bboxRight = 52;

    std::vector<uint8_t> p;
    Put32(p, 1);
    Put32(p, static_cast<uint32_t>(inst->m_id));
    const std::vector<uint8_t> reply = client->Ask(7, p);
    Cursor c{reply};
    c.Take(16);  // command, count, id, found
    struct Field {
        const char* name;
        bool isFloat;
        double value;
    };
    const Field fields[] = {
        {"id", false, static_cast<double>(inst->m_id)}, {"object_index", false, 0}, {"x", true, 12}, {"y", true, 34},
        {"direction", true, 5}, {"friction", true, 6}, {"gravity", true, 7}, {"gravity_direction", true, 8},
        {"hspeed", true, 9}, {"vspeed", true, 10}, {"speed", true, 11}, {"xprevious", true, 12.5},
        {"yprevious", true, 13.5}, {"sprite_index", false, -1}, {"image_alpha", true, 0.25}, {"image_angle", true, 16},
        {"image_blend", false, 0x123456}, {"image_index", true, inst->GetImageIndex()},
        {"image_number", false, static_cast<double>(inst->GetImageNumber())}, {"image_speed", true, 0.5},
        {"image_xscale", true, 3}, {"image_yscale", true, 4},
        {"alarm0", false, 100}, {"alarm1", false, 101}, {"alarm2", false, 102}, {"alarm3", false, 103},
        {"alarm4", false, 104}, {"alarm5", false, 105}, {"alarm6", false, 106}, {"alarm7", false, 107},
        {"alarm8", false, 108}, {"alarm9", false, 109}, {"alarm10", false, 110}, {"alarm11", false, 111},
        {"path_index", false, 3}, {"path_position", true, 0.75}, {"path_positionprevious", true, 0.5},
        {"path_endaction", false, 2}, {"path_scale", true, 1.5}, {"path_speed", true, 4.5},
        {"path_orientation", true, 90}, {"xstart", true, 42}, {"ystart", true, 43}, {"persistent", false, 1},
        {"depth", true, -45}, {"visible", false, 1}, {"mask_index", false, -1}, {"solid", false, 0},
        {"bbox_top", true, 49}, {"bbox_bottom", true, 50}, {"bbox_left", true, 51}, {"bbox_right", true, 52},
        {"sprite_width", true, 0}, {"sprite_height", true, 0}, {"sprite_xoffset", true, 0},
        {"sprite_yoffset", true, 0},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        if (f.isFloat) EXPECT_EQ(c.F32(), static_cast<float>(f.value));
        else EXPECT_EQ(c.S32(), static_cast<int32_t>(f.value));
    }
    c.Take(18 * 4);  // no physics body
    const Field tail[] = {{"timeline_index", false, 6}, {"timeline_running", false, 1}, {"timeline_speed", true, 2.5},
                          {"timeline_position", true, 7.5}, {"timeline_loop", false, 0}, {"layer", true, 80}};
    for (const Field& f : tail) {
        SCOPED_TRACE(f.name);
        if (f.isFloat) EXPECT_EQ(c.F32(), static_cast<float>(f.value));
        else EXPECT_EQ(c.S32(), static_cast<int32_t>(f.value));
    }
    EXPECT_EQ(c.U32(), static_cast<uint32_t>(VALUE_UNDEFINED));  // no sequence instance
}

// Items of a request that ask for more than a reply may hold (many pages,
// images or instances out of a few request bytes) close the connection once
// the reply has grown past its cap, instead of the game building it until it
// runs out of memory; a first item larger than the cap still goes whole.
TEST_F(LinkCmdCheckTest, RequestsThatOutgrowTheReplyCapCloseTheConnection)
{
    const int32_t buffer = Buffer_Create(3000, buffer_grow, 1);
    std::vector<uint8_t> bytes(3000, 0x5A);
    Buffer_WriteBytesByIndex(buffer, bytes.data(), static_cast<int32_t>(bytes.size()));
    const int32_t grid = DsGrid_Create(10, 10);
    CInstance* inst = Create(0, 1, 2);
    auto repeat = [](uint32_t n, const std::vector<uint8_t>& item) {
        std::vector<uint8_t> p;
        Put32(p, n);
        for (uint32_t i = 0; i < n; ++i) p.insert(p.end(), item.begin(), item.end());
        return p;
    };
    std::vector<uint8_t> bufferPage, gridPage, instance, poll;
    Put32(bufferPage, static_cast<uint32_t>(buffer));
    Put32(bufferPage, 0);
    Put32(gridPage, 5);
    Put32(gridPage, static_cast<uint32_t>(grid));
    Put32(gridPage, static_cast<uint32_t>(-1));
    Put32(instance, static_cast<uint32_t>(inst->m_id));
    Put32(poll, 15);  // a batch of selected-instance requests, 8 reply bytes each
    struct Case {
        const char* name;
        uint32_t command;
        std::vector<uint8_t> payload;
        size_t cap;
        bool closes;
    };
    const std::vector<Case> cases = {
        {"buffer pages", 16, repeat(40, bufferPage), 8192, true},
        {"one buffer page over the cap", 16, repeat(1, bufferPage), 512, false},
        {"grid pages", 13, repeat(40, gridPage), 8192, true},
        {"instances", 7, repeat(100, instance), 8192, true},
        {"batch", 19, repeat(2000, poll), 8192, true},
        {"batch within the cap", 19, repeat(100, poll), 8192, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        g_DebugLink.replyMax = k.cap;
        const uint32_t before = Debug_LinkDrops(DEBUG_DROP_REPLY_SIZE);
        if (k.closes) {
            client->Send(Request(k.command, k.payload));
            EXPECT_TRUE(client->Closed());
            EXPECT_EQ(Debug_LinkDrops(DEBUG_DROP_REPLY_SIZE), before + 1);
            Reconnect();
        } else {
            const std::vector<uint8_t> reply = client->Ask(k.command, k.payload);
            ASSERT_GE(reply.size(), 8u);
            Cursor c{reply};
            EXPECT_EQ(c.U32(), k.command);
            EXPECT_EQ(c.U32(), k.command == 19 ? 100u : 1u);
            EXPECT_EQ(Debug_LinkDrops(DEBUG_DROP_REPLY_SIZE), before);
        }
    }
    EXPECT_TRUE(Debug_IsConnected());
    Buffer_Free(buffer);
}

// The object-type records of the game description: index, flags, sprite,
// mask, depth, parent and name in that order, each set apart here, then the
// events by type; an event of compiled code (no bytecode, so no block to
// break in) still carries its code's name.
TEST_F(LinkCmdCheckTest, DescriptionObjectTypeFieldsComeInTheirOrder)
{
    CObjectType* probe = Object_FindByIndex(0);
    ASSERT_NE(probe, nullptr);
    CCode compiled(0x3FFFFFF0, 0);
    compiled.m_name = "txs_Object_obj_probe_Step_2";
    auto* event = new CEvent();
    event->m_codeIndex = compiled.m_index;
    probe->m_events.Insert(Event_Key(3, 2), event);
    probe->m_flags = 0x15;
    probe->m_spriteIndex = 7;
    probe->m_maskIndex = 8;
    probe->m_depth = -9;
    probe->m_parentIndex = 10;
    const std::vector<uint8_t> reply = client->Ask(2);
    Cursor c{reply};
    EXPECT_EQ(c.U32(), 2u);
    c.Take(12);                       // "VER_", 17, 0
    EXPECT_EQ(c.U32(), 0x434F4445u);  // "CODE"
    for (uint32_t n = c.U32(), i = 0; i < n && c.Left() > 0; ++i) {
        c.U32();
        c.Str();
    }
    EXPECT_EQ(c.U32(), 0x4F424A5Fu);  // "OBJ_"
    ASSERT_GE(c.U32(), 1u);
    EXPECT_EQ(c.U32(), 0u);
    EXPECT_EQ(c.U32(), 0x15u);
    EXPECT_EQ(c.S32(), 7);
    EXPECT_EQ(c.S32(), 8);
    EXPECT_EQ(c.S32(), -9);
    EXPECT_EQ(c.S32(), 10);
    EXPECT_EQ(c.Str(), "obj_probe");
    for (int type = 0; type < 15; ++type) {
        SCOPED_TRACE(type);
        ASSERT_EQ(c.U32(), type == 3 ? 1u : 0u);
        if (type != 3) continue;
        EXPECT_EQ(c.U32(), 2u);  // sub-kind
        EXPECT_EQ(c.S32(), compiled.m_index);
        EXPECT_EQ(c.U64(), 0u) << "no bytecode block";
        EXPECT_EQ(c.Str(), compiled.m_name);
    }
    probe->m_events.Delete(Event_Key(3, 2));
    delete event;
}

}  // namespace
