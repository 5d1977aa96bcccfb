// The "OBJT" chunk as the writer packs it and the reader reads it back:
// records, parents, inheritance, collision-event expansion, broken chunks.
#include <cstring>

#include "Event_TestGame.h"

using namespace objtest;

namespace {

// The body is empty because these tests load objects and look events up without running them; only
// which event answers, and which type owns it, matters.
void TypesNop(CInstance*, CInstance*) {}

struct ObjectTypes : GameTest {};

}  // namespace

TEST_F(ObjectTypes, RecordsReadBackWithTheInternalObjectLast)
{
    // The empty optional leaves a hole at index 1, so later indices do not shift: obj_c stays 2,
    // and the internal object takes 3, the first index after the three slots.
    std::vector<std::optional<ObjectDef>> objects = {ObjectDef{"obj_a"}, std::nullopt, ObjectDef{"obj_c"}};
    ASSERT_TRUE(LoadGame(objects));
    EXPECT_EQ(g_ObjectCount, 4);
    EXPECT_EQ(g_InternalObjectIndex, 3);
    EXPECT_STREQ(Object_GetName(3), "__ZBInternalObject__3");
    EXPECT_FALSE(Object_Exists(1));
    EXPECT_STREQ(Object_GetName(1), "<undefined>");
    EXPECT_EQ(Object_FindByName("obj_c"), 2);
    EXPECT_EQ(Object_FindByName("OBJ_C"), -1);  // case-sensitive
    EXPECT_EQ(Object_FindByName("obj_missing"), -1);
    CObjectType* a = Object_FindByIndex(0);
    ASSERT_NE(a, nullptr);
    // An exact compare: the expanded flag is set by the load even though this object has no
    // collision events.
    EXPECT_EQ(a->m_flags, OBJECT_DEFAULT_FLAGS | OBJECT_COLLISIONS_EXPANDED);
    EXPECT_EQ(a->m_spriteIndex, -1);
    EXPECT_EQ(a->m_parent, nullptr);
    // The next index is the old count, 4, and the default name ends in that index.
    EXPECT_EQ(Object_Add(), 4);
    EXPECT_STREQ(Object_GetName(4), "__ZBInternalObject__4");
}

TEST_F(ObjectTypes, FieldsFlagsSpriteMarkerAndPhysicsByVersion)
{
    PackGame g;
    PackObjectType t;
    t.name = "obj_p";
    t.sprite = static_cast<int32_t>(0x80000005u);  // bit 31 as a marker, bits 28-30 clear
    t.solid = true;
    t.persistent = true;
    t.visible = false;
    t.managed = true;
    t.depth = -7;
    t.mask = 3;
    t.usesPhysics = true;
    t.friction = 0.9f;
    t.awake = false;
    t.kinematic = true;
    t.vertices = {{1, 2}, {3, 4}};
    PackObjectType u;
    // The second object holds a plain -1, which has bit 31 set just as the marked sprite does.
    // Only bits 28-30 tell them apart: 0x80000005 must read as 5, while 0xFFFFFFFF must stay -1.
    u.name = "obj_q";
    u.sprite = -1;
    // One version on each side of 9, the first at which friction, awake and kinematic are taken
    // from the record. Both passes pack the same values, so a difference can only come from the
    // reader.
    for (uint8_t version : {uint8_t(8), uint8_t(17)}) {
        SCOPED_TRACE(version);
        g.header.bytecodeVersion = version;
        g.objects = {t, u};
        std::vector<uint8_t> file;
        ASSERT_TRUE(Pack_WriteDataFile(g, file));
        // The game is packed by hand to choose the bytecode version, so the loader state is
        // rebuilt by hand too. Code entries load before the chunks because events name them by
        // index, and the object reader rejects an index without an entry.
        RunnerUnloadGame();
        Form_ResetChunkLoaders();
        Object_RegisterChunkLoader();
        Object_InitTable();
        ASSERT_TRUE(Code_Load(file.data(), static_cast<uint32_t>(file.size())));
        ASSERT_TRUE(LoadGameChunks(file.data(), static_cast<uint32_t>(file.size())));
        CObjectType* p = Object_FindByIndex(0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_spriteIndex, 5);
        EXPECT_EQ(Object_FindByIndex(1)->m_spriteIndex, -1);
        // The expanded flag is masked out and the rest compared exactly, so a visible flag left on
        // despite visible = false would fail here.
        EXPECT_EQ(p->m_flags & ~OBJECT_COLLISIONS_EXPANDED,
                  OBJECT_SOLID | OBJECT_PERSISTENT | OBJECT_MANAGED | OBJECT_COLLISION_ELIGIBLE);
        EXPECT_TRUE(g_HasManagedObjects);
        EXPECT_EQ(p->m_depth, -7);
        EXPECT_EQ(p->m_maskIndex, 3);
        EXPECT_TRUE(p->m_usesPhysics);
        ASSERT_EQ(p->m_physicsVertexCount, 2);
        EXPECT_EQ(p->m_physicsVertices[1].x, 3.0f);
        if (version < 9) {
            // Version 8 ignores the packed 0.9, false and true, and gives the defaults 0.2, true
            // and false.
            EXPECT_EQ(p->m_physicsFriction, 0.2f);
            EXPECT_TRUE(p->m_physicsAwake);
            EXPECT_FALSE(p->m_physicsKinematic);
        } else {
            EXPECT_EQ(p->m_physicsFriction, 0.9f);
            EXPECT_FALSE(p->m_physicsAwake);
            EXPECT_TRUE(p->m_physicsKinematic);
        }
    }
}

TEST_F(ObjectTypes, InheritanceNearestDefinitionWinsAndOwnerIsTheDefiningType)
{
    ASSERT_TRUE(LoadGame({ObjectDef{"base", -1, {{0, 0, TypesNop}, {3, 0, TypesNop}, {7, 10, TypesNop}}},
                          ObjectDef{"child", 0, {{3, 0, TypesNop}}},
                          ObjectDef{"grandchild", 1, {}}}));
    CObjectType* g = Object_FindByIndex(2);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_parent, Object_FindByIndex(1));
    EXPECT_EQ(g->GetEvent(0, 0)->m_ownerIndex, 0);  // only the grandparent defines Create
    EXPECT_EQ(g->GetEvent(3, 0)->m_ownerIndex, 1);  // the parent's Step hides the grandparent's
    // Inheriting shares the pointer rather than copying the event, so the owner index still names
    // the defining type.
    EXPECT_EQ(g->GetEvent(0, 0), Object_FindByIndex(0)->GetEvent(0, 0));  // the same CEvent
    // FindEvent answers for the type's own definitions only, where GetEvent has just returned the
    // inherited Create for the same pair.
    EXPECT_EQ(g->FindEvent(0, 0), nullptr);
    EXPECT_TRUE(g->HasEvent(7, 10));
    EXPECT_EQ(g->GetEvent(2, 0), nullptr);
    EXPECT_TRUE(g->HasAncestor(0));
    EXPECT_TRUE(g->HasAncestor(1));
    // A type does not count as its own ancestor.
    EXPECT_FALSE(g->HasAncestor(2));
    g->DropInheritedEvents();
    // The grandchild defines no events, so dropping the inherited ones must leave its table empty.
    EXPECT_EQ(g->m_events.Count(), 0);
    // The per-event lists name every type that answers, own or inherited.
    ASSERT_EQ(EventList_Count(3, 0), 3);
    EXPECT_EQ(EventList_Objects(3, 0)[0], 0);
    EXPECT_EQ(EventList_Objects(3, 0)[1], 1);
    EXPECT_EQ(EventList_Count(3, 1), 0);
    EXPECT_EQ(EventList_Count(7, 10), 3);  // rebuilt before the drop
}

TEST_F(ObjectTypes, CollisionEventsCoverDescendantsUnlessANearerOneExists)
{
    // 0 target, 1 its child, 2 grandchild, 3 a child of 1 with its own handler below,
    // 4 the collider (events with 0 and with 3), 5 a type inheriting from the collider.
    ASSERT_TRUE(LoadGame({ObjectDef{"target"}, ObjectDef{"target_child", 0}, ObjectDef{"target_grandchild", 1},
                          ObjectDef{"target_other", 1},
                          ObjectDef{"collider", -1, {{4, 0, TypesNop}, {4, 3, TypesNop}}}, ObjectDef{"collider_child", 4}}));
    // The event with 0 spreads to 1 and 2 through their parents. Type 3 also descends from 0, but
    // the collider's event with 3 itself is nearer and must not be overwritten.
    CObjectType* c = Object_FindByIndex(4);
    CEvent* withTarget = c->GetEvent(4, 0);
    CEvent* withOther = c->GetEvent(4, 3);
    ASSERT_NE(withTarget, nullptr);
    EXPECT_EQ(c->GetEvent(4, 1), withTarget);
    EXPECT_EQ(c->GetEvent(4, 2), withTarget);
    EXPECT_EQ(c->GetEvent(4, 3), withOther);  // its own definition stays
    CObjectType* cc = Object_FindByIndex(5);
    // The child defines no collision events, so this needs both steps: expansion to type 2 and
    // inheritance from the collider.
    EXPECT_EQ(cc->GetEvent(4, 2), withTarget);
    EXPECT_TRUE(cc->m_flags & OBJECT_COLLISIONS_EXPANDED);
}

TEST_F(ObjectTypes, ParentCycleIsRefusedWithALine)
{
    std::string errors;
    // Each object names the other as parent. The load still succeeds: the link from a to b is
    // refused, the one from b to a stays, so b inherits a's Step and walks up the parents come to
    // an end.
    ASSERT_TRUE(LoadGame({ObjectDef{"a", 1, {{3, 0, TypesNop}}}, ObjectDef{"b", 0}}, &errors));
    EXPECT_NE(errors.find("makes a cycle"), std::string::npos) << errors;
    CObjectType* a = Object_FindByIndex(0);
    CObjectType* b = Object_FindByIndex(1);
    EXPECT_EQ(a->m_parent, nullptr);
    EXPECT_EQ(b->m_parent, a);
    EXPECT_NE(b->GetEvent(3, 0), nullptr);
    EXPECT_FALSE(a->HasAncestor(1));
}

TEST_F(ObjectTypes, DamagedChunksAreRejectedWithoutCrashing)
{
    PackGame g;
    PackObjectType t;
    t.name = "obj";
    t.events = {{3, 0, 0}};
    // The single code entry makes index 0 valid for the Step event, so the undamaged file has no
    // fault of its own.
    g.link = {{"txs_Object_obj_Step_0"}};
    g.objects = {t};
    std::vector<uint8_t> whole;
    ASSERT_TRUE(Pack_WriteDataFile(g, whole));
    uint32_t body = 0;
    // Walks the chunks after the 8-byte file header: a 4-byte tag, a 4-byte length, then the data.
    // The body found is the first byte after the OBJT header; 0 can stand for not found since a
    // body starts at 16 or later.
    for (uint32_t at = 8; at + 8 <= whole.size();) {
        uint32_t len;
        memcpy(&len, whole.data() + at + 4, 4);
        if (memcmp(whole.data() + at, "OBJT", 4) == 0) body = at + 8;
        at += 8 + len;
    }
    ASSERT_NE(body, 0u);
    uint32_t record;
    // The body holds the object count, then the record offsets, which count from the start of the
    // file and so index the buffer directly.
    memcpy(&record, whole.data() + body + 4, 4);
    struct Damage {
        const char* what;
        uint32_t at;
        uint32_t value;
    };
    // The table starts with the number of event types, followed by one offset for each type. The
    // list for Step, type 3, is therefore found at 4 + 3 * 4 = 16 bytes into it.
    const uint32_t eventTable = record + 0x54;
    const Damage cases[] = {
        {"object count too large", body, 1000},
        {"record offset outside the file", body + 4, 0xFFFFFFF0u},
        {"negative vertex count", record + 0x44, 0xFFFFFFFFu},
        {"huge vertex count", record + 0x44, 0x10000000u},
        {"event-type count too large", eventTable, 0x7FFFFFFFu},
        {"event list outside the file", eventTable + 4 + 3 * 4, 0xFFFFFF00u},
        {"name outside the file", record, 0xFFFFFFF0u},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        // Each case damages a fresh copy, so one overwritten field alone must cause the rejection.
        std::vector<uint8_t> f = whole;
        memcpy(f.data() + d.at, &d.value, 4);
        TErrStreamConsole console;
        tagIConsole* saved = g_pErrorConsole;
        g_pErrorConsole = &console;
        RunnerUnloadGame();
        Form_ResetChunkLoaders();
        Object_RegisterChunkLoader();
        Object_InitTable();
        Code_Load(f.data(), static_cast<uint32_t>(f.size()));
        bool ok = LoadGameChunks(f.data(), static_cast<uint32_t>(f.size()));
        // Restored before the checks, because the capturing console is a local that ends with this
        // pass of the loop.
        g_pErrorConsole = saved;
        EXPECT_FALSE(ok);
        EXPECT_NE(std::string(console.Text()).find("Bad OBJT chunk"), std::string::npos) << console.Text();
    }
    // An event naming a code entry that does not exist.
    std::vector<uint8_t> f = whole;
    // The file is packed again with index 5 while only entry 0 exists. Its layout stays sound, so
    // the reader has to check the index itself.
    g.objects[0]->events[0].codeIndex = 5;
    ASSERT_TRUE(Pack_WriteDataFile(g, f));
    std::string errors;
    TErrStreamConsole console;
    tagIConsole* saved = g_pErrorConsole;
    g_pErrorConsole = &console;
    RunnerUnloadGame();
    Form_ResetChunkLoaders();
    Object_RegisterChunkLoader();
    Object_InitTable();
    Code_Load(f.data(), static_cast<uint32_t>(f.size()));
    EXPECT_FALSE(LoadGameChunks(f.data(), static_cast<uint32_t>(f.size())));
    g_pErrorConsole = saved;
    EXPECT_NE(std::string(console.Text()).find("code entry that does not exist"), std::string::npos) << console.Text();
}

TEST_F(ObjectTypes, EventTexts)
{
    ASSERT_TRUE(LoadGame({ObjectDef{"obj_x"}}));
    // Keyboard subtypes are key codes, a collision subtype is an object index (0 gives obj_x), and
    // some Other subtypes count from a base: 12 is User Defined 2 from 10, 43 is Outside View 3
    // from 40. Unknown values get placeholder text, and leading spaces are part of the expected
    // strings.
    const struct {
        int32_t type, sub;
        const char* text;
    } cases[] = {
        {0, 0, "Create Event"},
        {2, 3, "Alarm Event for alarm 3"},
        {3, 1, " Step Event1"},
        {4, 0, " Step Eventobj_x"},
        {5, 27, "Keyboard Event for <Escape> Key"},
        {9, 65, "Key Press Event for A-key Key"},
        {10, 112, "Key Release Event for F1 Key"},
        {5, 99, "Keyboard Event for Keypad-3 Key"},
        {6, 22, "Mouse Event for Joystick 1 Button 2"},
        {6, 59, "Mouse Event for <unknown>"},
        {7, 12, "Other Event: User Defined 2"},
        {7, 43, "Other Event: Outside View 3"},
        {7, 62, "Async Event: HTTP"},
        {7, 65, "Async Event: <unknown>"},
        {14, 0, "PreCreate Event"},
        {11, 0, "<Unknown Event>"},
    };
    for (const auto& c : cases) EXPECT_STREQ(Event_GetDescription(c.type, c.sub), c.text) << c.type << "," << c.sub;
}

// The kept text of a collision event names the other object of the game
// loaded now, not of one loaded before it.
TEST_F(ObjectTypes, KeptCollisionTextsFollowTheLoadedObjects)
{
    ASSERT_TRUE(LoadGame({ObjectDef{"obj_x"}, ObjectDef{"obj_y"}}));
    EXPECT_STREQ(Event_GetCachedDescription(EVENT_COLLISION, 1), " Step Eventobj_y");
    // The pointer is held across the next call to show that kept texts have storage apart from the
    // shared buffer.
    const char* kept = Event_GetCachedDescription(EVENT_COLLISION, 1);
    EXPECT_STREQ(Event_GetDescription(EVENT_COLLISION, 0), " Step Eventobj_x");  // (the shared buffer moves on)
    EXPECT_STREQ(kept, " Step Eventobj_y");
    // The second game asks for the same event type and subtype, so a text kept by those numbers
    // alone would still name obj_y.
    ASSERT_TRUE(LoadGame({ObjectDef{"obj_p"}, ObjectDef{"obj_q"}}));
    EXPECT_STREQ(Event_GetCachedDescription(EVENT_COLLISION, 1), " Step Eventobj_q");
}
