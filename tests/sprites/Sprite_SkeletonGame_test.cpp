// Skeletal instances in a game: the state an instance keeps for its skeletal
// sprite, the Animation Update and Animation Event events with their maps,
// the collision tests on the posed bounds (place_meeting through the table),
// custom attachments and skins, and the skeleton built-ins.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "../skeleton/SkeletonFixtures.h"
#include "../skeleton/SkeletonSprites.h"
#include "Builtins.h"
#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "library/Async_Queue.h"
#include "library/DsList.h"
#include "library/DsMap.h"
#include "objects/CollisionTree.h"
#include "objects/Command_Instance.h"
#include "objects/Geometry.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Collision.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_Skeleton.h"
#include "sprites/Sprite_SkeletonRun.h"

using namespace objtest;

namespace {

TPageEntry g_SkeletonGamePage{};

// A skeletal sprite from the texts, its page on a preset entry (no texture).
int32_t SkeletonGame_AddSprite(const char* json, const char* atlas = kSkelFixtureAtlas)
{
    return SkelFixture_AddSprite(json, &g_SkeletonGamePage, 30, atlas);
}

// What the Animation Event handler saw, one line per event.
std::vector<std::string>& SkeletonGame_Events()
{
    static std::vector<std::string> events;
    return events;
}

std::string SkeletonGame_MapValue(const char* key)
{
    CDS_Map* map = DsMap_Get(g_EventDataMap);
    if (!map) return "<no map>";
    RValue k;
    RValue_InitString(&k, key);
    const DsMapEntry* e = map->Find(&k);
    RValue_Release(&k);
    if (!e) return "<none>";
    if (KindOf(&e->value) == VALUE_STRING) return e->value.pRefString->text;
    char text[32];
    snprintf(text, sizeof text, "%g", RValue_ToReal(&e->value));
    return text;
}

void SkeletonGame_OnEvent(CInstance*, CInstance*)
{
    SkeletonGame_Events().push_back(SkeletonGame_MapValue("name") + " track " + SkeletonGame_MapValue("track") +
                                    " int " + SkeletonGame_MapValue("integer") + " float " +
                                    SkeletonGame_MapValue("float") + " " + SkeletonGame_MapValue("string"));
}

int32_t SkeletonGame_Bitmap(int32_t w, int32_t h)
{
    auto* s = new CSprite();
    s->SetBitmapFrames({SpriteBitmap(w, h, 0xFFFFFFFFu)}, w / 2, h / 2);
    return Sprite_Add(s);
}

// A handler that changes the instance's sprite, which lets go of its state.
void SkeletonGame_DropSprite(CInstance* self, CInstance*)
{
    self->SetSpriteIndex(-1);
}

// The fixture skeleton without its bounding box.
const char kNoBoxJson[] = R"({"bones": [{"name": "root"}],
  "slots": [{"name": "face", "bone": "root", "attachment": "head"}],
  "skins": {"default": {"face": {"head": {"width": 16, "height": 16}}}},
  "animations": {"half": {"bones": {"root": {"translate": [{"time": 0.5, "x": 1}]}}}}})";

struct SkeletonGame : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"skel",
                                        -1,
                                        {{EVENT_OTHER, OTHER_ANIMATION_UPDATE, LogEvent},
                                         {EVENT_OTHER, OTHER_ANIMATION_EVENT, SkeletonGame_OnEvent}}},
                              ObjectDef{"dot"},
                              ObjectDef{"swapper",
                                        -1,
                                        {{EVENT_OTHER, OTHER_ANIMATION_EVENT, SkeletonGame_DropSprite},
                                         {EVENT_OTHER, OTHER_ANIMATION_UPDATE, SkeletonGame_DropSprite}}}}));
        room->m_speed = 30;
        SkeletonGame_Events().clear();
        Sprite_InstallHooks();
        SpriteCollision_InstallMaskTests();
        CollisionTree_Reset();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        EnterBuiltinArea(BUILTIN_AREA_DS);
        g_ErrorSuppress = true;
        g_ErrorFlag = false;
        Skel_SetYDown(true);
        g_pSkeletonGameFps = [] { return 30.0; };
    }
    void TearDown() override
    {
        g_ErrorSuppress = false;
        g_pSkeletonGameFps = nullptr;
        Function_Free();
        CollisionTree_Reset();
        CollisionTree_Free();
        GameTest::TearDown();
        Sprite_Init();
        Skel_SetYDown(false);
    }
    // A skeleton instance of the fixture at (100, 50): its box polygon is
    // 110..120 x 40..50 (10 x 10 about b1 at (115, 45)).
    CInstance* MakeSkeleton(int32_t sprite)
    {
        CInstance* i = Create(0, 100, 50);
        i->SetSpriteIndex(sprite);
        return i;
    }
    RValue Call(const char* name, std::vector<RValue> args, CInstance* self)
    {
        return CallBuiltin(name, std::move(args), self, self);
    }
    static RValue Real(double d)
    {
        RValue v;
        RValue_InitReal(&v, d);
        return v;
    }
    static RValue Text(const char* s)
    {
        RValue v;
        RValue_InitString(&v, s);
        return v;
    }
    static double Number(RValue r)
    {
        const double d = RValue_ToReal(&r);
        RValue_Release(&r);
        return d;
    }
    static std::string String(RValue r)
    {
        std::string s = KindOf(&r) == VALUE_STRING ? r.pRefString->text : "<not a string>";
        RValue_Release(&r);
        return s;
    }
    // An array result as text: "[1, a, 2.5]".
    static std::string Array(RValue r)
    {
        std::string s = "[";
        for (int32_t i = 0; KindOf(&r) == VALUE_ARRAY && i < Array_Length(r.pRefArray); ++i) {
            RValue* e = Array_ItemPtr(r.pRefArray, i);
            if (i) s += ", ";
            if (KindOf(e) == VALUE_STRING) {
                s += std::string("\"") + e->pRefString->text + "\"";
            } else {
                char t[32];
                snprintf(t, sizeof t, "%g", RValue_ToReal(e));
                s += t;
            }
        }
        RValue_Release(&r);
        return s + "]";
    }
};

}  // namespace

TEST_F(SkeletonGame, StateIsMadeOnFirstUseAndFreedOnSpriteChangeAndDestroy)
{
    const int32_t skeleton = SkeletonGame_AddSprite(kSkelFixtureJson);
    const int32_t plain = SkeletonGame_Bitmap(4, 4);
    CInstance* i = MakeSkeleton(skeleton);
    EXPECT_EQ(i->m_skeleton, nullptr);
    CSkeletonInstance* s = SkeletonRun_Get(i);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(i->m_skeleton, s);
    EXPECT_EQ(SkeletonRun_Get(i), s);  // kept
    i->SetSpriteIndex(plain);          // freed (the leak checker sees the rest)
    EXPECT_EQ(i->m_skeleton, nullptr);
    EXPECT_EQ(SkeletonRun_Get(i), nullptr);
    i->SetSpriteIndex(skeleton);
    ASSERT_NE(SkeletonRun_Get(i), nullptr);
    // A copy keeps its own state, posed where the source stands.
    SkeletonRun_Pose(SkeletonRun_Get(i), nullptr, nullptr, 9, 100, 50, 1, 1, 0);
    CInstance* copy = Create(1);
    copy->CopyFrom(i, false);
    ASSERT_NE(copy->m_skeleton, nullptr);
    EXPECT_NE(copy->m_skeleton, i->m_skeleton);
    auto* c = static_cast<CSkeletonInstance*>(copy->m_skeleton);
    EXPECT_EQ(c->GetTrackAnimationName(0), "walk");
    EXPECT_NEAR(c->m_skeleton->bones[1].rotation, SkeletonRun_Get(i)->m_skeleton->bones[1].rotation, 1e-4);
    EXPECT_FLOAT_EQ(c->m_bounds->minX, SkeletonRun_Get(i)->m_bounds->minX);
    Command_Destroy(copy);
    Command_Destroy(i);
    room->RemoveDestroyedInstances(false);  // their states go when the instances are freed
}

TEST_F(SkeletonGame, PosesRunAnimationUpdateAndKeyEventsReachAnimationEvent)
{
    CInstance* i = MakeSkeleton(SkeletonGame_AddSprite(kSkelFixtureJson));
    CSkeletonInstance* s = SkeletonRun_Get(i);
    ASSERT_NE(s, nullptr);
    // "walk" fires "step" at 0.25 s (int 3, default float and string) and at
    // 0.75 s (string "right"): frames 0 -> 10 -> 25 at 30 per second.
    for (float frame : {0.0f, 10.0f, 25.0f})
        g_pSpriteSkeletonDraw(Sprite_Data(i->m_spriteIndex), i, frame, 100, 50, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(SkeletonGame_Events(), (std::vector<std::string>{"step track 0 int 3 float 0.5 left",
                                                                "step track 0 int 1 float 0.5 right"}));
    EXPECT_EQ(g_EventDataMap, -1);  // the map goes after the event
    const std::string update = "skel:" + std::to_string(EVENT_OTHER) + ":58:" + std::to_string(i->m_id);
    EXPECT_EQ(Log(), std::vector<std::string>(3, update));
    // An unchanged pose with an instance still runs the update; without one nothing happens.
    Log().clear();
    EXPECT_FALSE(SkeletonRun_Pose(s, i, nullptr, 25, 100, 50, 1, 1, 0));
    EXPECT_FALSE(SkeletonRun_Pose(s, nullptr, nullptr, 25, 100, 50, 1, 1, 0));
    EXPECT_EQ(Log().size(), 1u);
    // The bounds follow the last angle: turned 90 degrees about (100, 50).
    std::unique_ptr<CSkeletonInstance> fresh(SkeletonRun_Make(Sprite_GetSkeleton(Sprite_Data(i->m_spriteIndex))));
    SkeletonRun_Pose(fresh.get(), nullptr, nullptr, 0, 100, 50, 1, 1, 90);
    float box[4];
    ASSERT_TRUE(fresh->GetMinMax(box));
    EXPECT_NEAR(box[0], 140 - 50 - 0, 1e-3);  // y 40..50 -> x 90..100
    EXPECT_NEAR(box[2], 100, 1e-3);
    EXPECT_NEAR(box[1], 50 - 20, 1e-3);  // x 110..120 -> y 30..40 (up)
    EXPECT_NEAR(box[3], 40, 1e-3);
}

// Events that change the sprite while the pose runs (key event, then update)
// free the state only when the pose is over; the draw then stops.
TEST_F(SkeletonGame, EventsThatDropTheStateDuringThePose)
{
    const int32_t sprite = SkeletonGame_AddSprite(kSkelFixtureJson);
    for (float frame : {10.0f, 0.0f}) {  // 10: the key event at 0.25 s fires first; 0: only the update
        CInstance* i = Create(2, 100, 50);
        i->SetSpriteIndex(sprite);
        ASSERT_NE(SkeletonRun_Get(i), nullptr);
        g_pSpriteSkeletonDraw(Sprite_Data(sprite), i, frame, 100, 50, 1, 1, 0, 0xFFFFFF, 1);
        EXPECT_EQ(i->m_skeleton, nullptr) << frame;
        EXPECT_EQ(i->m_spriteIndex, -1);
    }
}

TEST_F(SkeletonGame, CollisionTestsUseThePosedPolygons)
{
    CInstance* skel = MakeSkeleton(SkeletonGame_AddSprite(kSkelFixtureJson));
    skel->m_imageSpeed = 0;
    Compute_BoundingBox(skel, false);
    EXPECT_FLOAT_EQ(skel->m_bboxLeft, 110);
    EXPECT_FLOAT_EQ(skel->m_bboxTop, 40);
    EXPECT_FLOAT_EQ(skel->m_bboxRight, 120);
    EXPECT_FLOAT_EQ(skel->m_bboxBottom, 50);

    EXPECT_TRUE(skel->CollisionPoint(115, 45, true));
    EXPECT_FALSE(skel->CollisionPoint(105, 45, true));
    EXPECT_TRUE(skel->CollisionLine(100, 45, 130, 45, true));
    // A rectangle wholly inside misses; one whose diagonal reaches an edge hits.
    EXPECT_FALSE(skel->CollisionRectangle(113, 43, 117, 47, true));
    EXPECT_TRUE(skel->CollisionRectangle(111, 41, 120, 49, true));
    EXPECT_TRUE(skel->CollisionEllipse(105, 40, 125, 50, true));
    EXPECT_FALSE(skel->CollisionEllipse(121, 51, 131, 61, true));

    // place_meeting from a bitmap instance reaches the skeleton's test.
    CInstance* dot = Create(1, 0, 0);
    dot->SetSpriteIndex(SkeletonGame_Bitmap(2, 2));
    struct Case {
        float x, y;
        bool hit;
    } cases[] = {{115, 45, true}, {119, 45, true}, {108, 45, false}, {115, 60, false}};
    for (const Case& c : cases)
        EXPECT_EQ(Number(Call("place_meeting", {Real(c.x), Real(c.y), Real(0)}, dot)), c.hit ? 1.0 : 0.0)
            << c.x << ", " << c.y;
    // Two skeletons meet when an edge of one crosses the other's polygon.
    CInstance* other = MakeSkeleton(Sprite_Data(skel->m_spriteIndex) ? skel->m_spriteIndex : -1);
    other->SetPosition(105, 50);
    EXPECT_TRUE(Collision_Instance(skel, other, true));
    other->SetPosition(200, 50);
    EXPECT_FALSE(Collision_Instance(skel, other, true));
}

TEST_F(SkeletonGame, CustomAttachmentsAndSharedSkins)
{
    CInstance* i = MakeSkeleton(SkeletonGame_AddSprite(kSkelFixtureJson));
    CSkeletonInstance* s = SkeletonRun_Get(i);
    ASSERT_NE(s, nullptr);
    const SkelColor white;
    EXPECT_TRUE(s->CreateRegionAttachment("patch", "page", 3, 16, 16, 4, 4, 0, 0, 0.25f, 0.25f, 0, 0, 1, 1, 0, white,
                                          false));
    EXPECT_FALSE(g_ErrorFlag);
    EXPECT_FALSE(s->CreateRegionAttachment("patch", "page", 3, 16, 16, 4, 4, 0, 0, 1, 1, 0, 0, 1, 1, 0, white, false));
    EXPECT_TRUE(g_ErrorFlag);  // "Custom attachment with name 'patch' already exists"
    EXPECT_EQ(s->m_customAttachments.size(), 1u);
    s->SetAttachment("face", "patch", false);
    EXPECT_EQ(s->GetAttachment("face"), "patch");
    // Replacing shows the new one where the old one was shown.
    ASSERT_TRUE(s->CreateRegionAttachment("patch", "page", 3, 16, 16, 8, 8, 0, 0, 0.5f, 0.5f, 0, 0, 1, 1, 0, white,
                                          true));
    EXPECT_EQ(s->m_skeleton->slots[1].attachment, s->m_customAttachments[0]);
    EXPECT_FLOAT_EQ(s->m_customAttachments[0]->width, 8);
    s->SetAttachment("face", nullptr, false);
    EXPECT_EQ(s->GetAttachment("face"), "");
    EXPECT_TRUE(s->DestroyAttachment("patch"));
    EXPECT_FALSE(s->DestroyAttachment("patch"));

    // A skin object shown by two instances stays rooted until both stop showing it.
    CInstance* j = MakeSkeleton(i->m_spriteIndex);
    RValue names;
    RefArray* list = RValue_InitArray(&names);
    Array_Resize(list, 3);
    RValue_InitString(Array_ItemPtr(list, 0), "alt");
    RValue_SetReal(Array_ItemPtr(list, 1), 7);
    RValue_InitString(Array_ItemPtr(list, 2), "gone");
    g_ErrorFlag = false;
    RValue made = Call("skeleton_skin_create", {Text("mixed"), names}, i);
    EXPECT_TRUE(g_ErrorFlag);  // element 1 is no string
    CSkeletonSkin* skin = SkeletonSkin_FromValue(&made);
    ASSERT_NE(skin, nullptr);
    EXPECT_NE(SkelSkin_GetAttachment(skin->m_skin, 1, "head"), nullptr);  // from "alt"
    for (CInstance* shower : {i, j}) {
        RValue same;
        RValue_InitUndefined(&same);
        RValue_Assign(&same, &made);
        EXPECT_EQ(Number(Call("skeleton_skin_set", {same, Real(0)}, shower)), -1);
    }
    EXPECT_EQ(skin->m_useCount, 2);
    EXPECT_EQ(String(Call("skeleton_skin_get", {Real(0), Real(0)}, j)), "mixed");
    s->SetSkin(nullptr);
    EXPECT_EQ(skin->m_useCount, 1);
    j->SetSpriteIndex(-1);  // its state goes, and with it the last showing
    EXPECT_EQ(skin->m_useCount, 0);  // no longer rooted: the collector may take it
    RValue_Release(&made);
    EXPECT_EQ(s->GetSkin(), "default");
}

TEST_F(SkeletonGame, BuiltinTable)
{
    CInstance* i = MakeSkeleton(SkeletonGame_AddSprite(kSkelFixtureJson));
    // Positions within "walk" (30 frames): the fraction of the position.
    struct Case {
        double position, frame;
    } cases[] = {{1.25, 7}, {-0.25, 22}, {1, 0}, {0.5, 15}};
    for (const Case& c : cases) {
        Call("skeleton_animation_set_position", {Real(0), Real(c.position)}, i);
        EXPECT_DOUBLE_EQ(Number(Call("skeleton_animation_get_frame", {Real(0)}, i)), c.frame) << c.position;
    }
    EXPECT_NEAR(Number(Call("skeleton_animation_get_position", {Real(0)}, i)), 0.5, 1e-6);
    EXPECT_EQ(String(Call("skeleton_animation_get", {}, i)), "walk");
    EXPECT_EQ(Number(Call("skeleton_animation_get_frames", {Text("jump")}, i)), 15);
    EXPECT_EQ(Array(Call("skeleton_animation_get_event_frames", {Text("walk"), Text("step")}, i)), "[7.5, 22.5]");
    EXPECT_EQ(Array(Call("skeleton_animation_get_event_frames", {Text("jump"), Text("step")}, i)), "[-1]");
    EXPECT_EQ(Number(Call("skeleton_animation_set", {Text("jump")}, i)), 1);
    EXPECT_EQ(i->m_imageIndex, 0);
    EXPECT_EQ(String(Call("skeleton_animation_get_ext", {Real(0)}, i)), "jump");
    EXPECT_EQ(String(Call("skeleton_animation_get_ext", {Real(3)}, i)), "");

    // Attachments: -1 clears the slot, a sprite makes its attachment once.
    EXPECT_EQ(Number(Call("skeleton_attachment_set", {Text("face"), Real(-1)}, i)), 1);
    EXPECT_EQ(String(Call("skeleton_attachment_get", {Text("face"), Real(0)}, i)), "");
    const int32_t bitmap = SkeletonGame_Bitmap(4, 4);
    Sprite_Data(bitmap)->m_name = "spr_patch";
    for (int k = 0; k < 2; ++k) {
        RValue ref;
        RValue_InitRef(&ref, REFTYPE_SPRITE, bitmap);
        EXPECT_EQ(Number(Call("skeleton_attachment_set", {Text("face"), ref}, i)), 1);
    }
    EXPECT_EQ(String(Call("skeleton_attachment_get", {Text("face"), Real(0)}, i)), "spr_patch");
    EXPECT_EQ(SkeletonRun_Get(i)->m_customAttachments.size(), 1u);

    // Bounds, colours, skins.
    SkeletonRun_Pose(SkeletonRun_Get(i), nullptr, nullptr, 0, 100, 50, 1, 1, 0);
    EXPECT_EQ(Number(Call("skeleton_get_num_bounds", {}, i)), 1);
    EXPECT_EQ(Array(Call("skeleton_get_bounds", {Real(0)}, i)), "[4, \"box\", 120, 50, 120, 40, 110, 40, 110, 50]");
    EXPECT_EQ(Array(Call("skeleton_get_bounds", {Real(1)}, i)), "[0, \"\"]");
    EXPECT_EQ(Array(Call("skeleton_get_minmax", {}, i)), "[110, 40, 120, 50]");
    Call("skeleton_slot_colour_set", {Text("face"), Real(0x0080FF), Real(0.5)}, i);
    EXPECT_EQ(Number(Call("skeleton_slot_colour_get", {Text("face")}, i)), double(0xFF0080FFu));
    EXPECT_EQ(Number(Call("skeleton_slot_alpha_get", {Text("face")}, i)), 0.5);
    EXPECT_EQ(Number(Call("skeleton_slot_colour_get", {Text("nothing")}, i)), -1);
    Call("skeleton_skin_set", {Text("alt"), Real(0)}, i);
    EXPECT_EQ(String(Call("skeleton_skin_get", {Real(0), Real(0)}, i)), "alt");

    // Without boxes the bounds are [0, ""]; a track of half a frame has no position.
    CInstance* plain = MakeSkeleton(SkeletonGame_AddSprite(kNoBoxJson));
    Sprite_Data(plain->m_spriteIndex)->m_playbackSpeed = 1;
    EXPECT_EQ(Array(Call("skeleton_get_bounds", {Real(0)}, plain)), "[0, \"\"]");
    EXPECT_EQ(Array(Call("skeleton_get_minmax", {}, plain)), "[0, 0, 0, 0]");
    EXPECT_EQ(Number(Call("skeleton_animation_get_position", {Real(0)}, plain)), -1);
    Call("skeleton_animation_set_position", {Real(0), Real(0.5)}, plain);
    EXPECT_EQ(Number(Call("skeleton_animation_get_frame", {Real(0)}, plain)), 0);

    // Sprite lists; a sprite that is no skeleton is reported.
    const int32_t list = DsList_CreateIndex();
    RValue ref;
    RValue_InitRef(&ref, REFTYPE_SPRITE, i->m_spriteIndex);
    Call("skeleton_bone_list", {ref, Real(list)}, i);
    EXPECT_EQ(DsList_GetOrError(list)->Size(), 3);
    g_ErrorFlag = false;
    RValue_InitRef(&ref, REFTYPE_SPRITE, bitmap);
    Call("skeleton_animation_list", {ref, Real(list)}, i);
    EXPECT_TRUE(g_ErrorFlag);
    DsList_DestroyIndex(list);

    // No skeleton: initial results.
    CInstance* dot = Create(1);
    dot->SetSpriteIndex(bitmap);
    EXPECT_EQ(Number(Call("skeleton_animation_set_ext", {Text("walk"), Real(0)}, dot)), -1);
    EXPECT_EQ(Array(Call("skeleton_animation_get_event_frames", {Text("walk"), Text("step")}, dot)), "[-1]");
    EXPECT_EQ(Number(Call("draw_get_enable_skeleton_blendmodes", {}, dot)), 0);
    Call("draw_enable_skeleton_blendmodes", {Real(1)}, dot);
    EXPECT_EQ(Number(Call("draw_get_enable_skeleton_blendmodes", {}, dot)), 1);
    Call("draw_enable_skeleton_blendmodes", {Real(0)}, dot);
}

// sprite_get_info of a skeletal sprite: the page textures, the names in the
// data's order, bones (no parent for the root) and slots (dark colour only
// when the slot has one, "(none)" without a setup attachment).
TEST_F(SkeletonGame, SpriteInfoListsPagesBonesAndSlots)
{
    const char json[] = R"({"bones": [{"name": "root"},
        {"name": "arm", "parent": "root", "length": 4, "x": 2, "y": 3, "rotation": 45, "scaleX": 2, "scaleY": 0.5,
         "shearX": 10, "shearY": -10, "transform": "onlyTranslation"}],
      "slots": [{"name": "face", "bone": "arm", "attachment": "head", "color": "ff800040", "dark": "204060",
                 "blend": "additive"},
                {"name": "empty", "bone": "root"}],
      "skins": {"default": {"face": {"head": {"width": 16, "height": 16}, "eye": {"width": 8, "height": 8}}},
                "alt": {"face": {"head": {"path": "eye", "width": 8, "height": 8}}}},
      "animations": {"walk": {}, "idle": {}}})";
    g_SkeletonGamePage.texturePage = 5;
    CInstance* i = MakeSkeleton(SkeletonGame_AddSprite(json));
    RValue ref;
    RValue_InitRef(&ref, REFTYPE_SPRITE, i->m_spriteIndex);
    RValue info = Call("sprite_get_info", {ref}, i);
    g_SkeletonGamePage.texturePage = 0;
    ASSERT_EQ(KindOf(&info), uint32_t(VALUE_STRUCT));
    ZBObjectBase* o = info.pObj;
    auto member = [](ZBObjectBase* s, const char* name) {
        EXPECT_TRUE(s->HasValue(name)) << name;
        RValue* v = s->FindValue(name);
        RValue copy;
        RValue_InitUndefined(&copy);
        if (v) RValue_CopyConstruct(&copy, v);
        return copy;
    };
    EXPECT_EQ(Number(member(o, "type")), SPRITE_KIND_SKELETON);
    EXPECT_EQ(Number(member(o, "num_atlas")), 1);
    EXPECT_EQ(Array(member(o, "atlas_textures")), "[5]");
    EXPECT_EQ(Number(member(o, "premultiplied")), 0);
    EXPECT_EQ(Array(member(o, "animation_names")), "[\"walk\", \"idle\"]");
    EXPECT_EQ(Array(member(o, "skin_names")), "[\"default\", \"alt\"]");

    RValue* bones = o->FindValue("bones");
    ASSERT_TRUE(bones && KindOf(bones) == VALUE_ARRAY);
    ASSERT_EQ(Array_Length(bones->pRefArray), 2);
    ZBObjectBase* root = Array_ItemPtr(bones->pRefArray, 0)->pObj;
    ZBObjectBase* arm = Array_ItemPtr(bones->pRefArray, 1)->pObj;
    RValue rootParent = member(root, "parent");
    EXPECT_EQ(KindOf(&rootParent), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(Number(member(root, "transform_mode")), 0);
    EXPECT_EQ(String(member(arm, "parent")), "root");
    EXPECT_EQ(String(member(arm, "name")), "arm");
    const std::pair<const char*, double> armReals[] = {
        {"index", 1},   {"length", 4},    {"x", 2},        {"y", 3},         {"rotation", 45},
        {"scale_x", 2}, {"scale_y", 0.5}, {"shear_x", 10}, {"shear_y", -10}, {"transform_mode", 1}};
    for (const auto& [name, value] : armReals) EXPECT_DOUBLE_EQ(Number(member(arm, name)), value) << name;

    RValue* slots = o->FindValue("slots");
    ASSERT_TRUE(slots && KindOf(slots) == VALUE_ARRAY);
    ASSERT_EQ(Array_Length(slots->pRefArray), 2);
    ZBObjectBase* face = Array_ItemPtr(slots->pRefArray, 0)->pObj;
    ZBObjectBase* empty = Array_ItemPtr(slots->pRefArray, 1)->pObj;
    EXPECT_EQ(String(member(face, "bone")), "arm");
    EXPECT_EQ(String(member(face, "attachment")), "head");
    const std::pair<const char*, double> faceReals[] = {{"index", 0},
                                                        {"red", 1},
                                                        {"green", 0x80 / 255.0},
                                                        {"blue", 0},
                                                        {"alpha", 0x40 / 255.0},
                                                        {"blend_mode", 1},
                                                        {"dark_red", 0x20 / 255.0},
                                                        {"dark_green", 0x40 / 255.0},
                                                        {"dark_blue", 0x60 / 255.0},
                                                        {"dark_alpha", 1}};
    for (const auto& [name, value] : faceReals) EXPECT_NEAR(Number(member(face, name)), value, 1e-6) << name;
    EXPECT_EQ(Array(member(face, "attachments")), "[\"eye\", \"head\"]");
    EXPECT_EQ(String(member(empty, "name")), "empty");
    EXPECT_EQ(String(member(empty, "attachment")), "(none)");
    EXPECT_EQ(Number(member(empty, "blend_mode")), 0);
    EXPECT_FALSE(empty->HasValue("dark_red"));
    // A slot no skin fills keeps the list member at 0.
    RValue none = member(empty, "attachments");
    EXPECT_EQ(KindOf(&none), uint32_t(VALUE_NUMBER));
    EXPECT_EQ(Number(none), 0);
    RValue_Release(&info);
}

// Bone states: world positions turn with the image angle about the
// skeleton's origin, and a world position written back lands in the bone's
// own frame (an unchanged one keeps the local values as written).
TEST_F(SkeletonGame, BoneStatesTurnWithTheImageAngle)
{
    CInstance* i = MakeSkeleton(SkeletonGame_AddSprite(kSkelFixtureJson));
    Call("skeleton_animation_clear", {Real(0)}, i);
    const int32_t map = int32_t(Number(Call("ds_map_create", {}, i)));
    auto get = [&](const char* key) {
        RValue k = Text(key);
        const DsMapEntry* e = DsMap_Get(map)->Find(&k);
        RValue_Release(&k);
        return e ? RValue_ToReal(&e->value) : -12345.0;
    };
    auto put = [&](const char* key, double value) {
        RValue k = Text(key), v = Real(value);
        DsMap_Get(map)->Replace(&k, &v);
        RValue_Release(&k);
    };
    EXPECT_EQ(Number(Call("skeleton_bone_state_get", {Text("nothing"), Real(map)}, i)), 0);
    ASSERT_EQ(Number(Call("skeleton_bone_state_get", {Text("b1"), Real(map)}, i)), 1);
    const double x0 = get("worldX"), y0 = get("worldY"), lx = get("x"), ly = get("y");
    const double ox = SkeletonRun_Get(i)->m_skeleton->x, oy = SkeletonRun_Get(i)->m_skeleton->y;
    i->m_imageAngle = 90;
    ASSERT_EQ(Number(Call("skeleton_bone_state_get", {Text("b1"), Real(map)}, i)), 1);
    // A quarter turn counter-clockwise on a y-down screen: right becomes up.
    EXPECT_NEAR(get("worldX"), ox + (y0 - oy), 1e-3);
    EXPECT_NEAR(get("worldY"), oy - (x0 - ox), 1e-3);

    // A world position moved 3 pixels up the screen moves the bone 3 units
    // in its parent's frame (the root is unscaled).
    put("worldY", get("worldY") - 3);
    ASSERT_EQ(Number(Call("skeleton_bone_state_set", {Text("b1"), Real(map)}, i)), 1);
    ASSERT_EQ(Number(Call("skeleton_bone_state_get", {Text("b1"), Real(map)}, i)), 1);
    EXPECT_NEAR(std::hypot(get("x") - lx, get("y") - ly), 3, 1e-3);

    // Written back unchanged, apart from a new local position: kept as written.
    put("x", lx + 1);
    put("y", ly);
    ASSERT_EQ(Number(Call("skeleton_bone_state_set", {Text("b1"), Real(map)}, i)), 1);
    ASSERT_EQ(Number(Call("skeleton_bone_state_get", {Text("b1"), Real(map)}, i)), 1);
    EXPECT_NEAR(get("x"), lx + 1, 1e-4);
    EXPECT_NEAR(get("y"), ly, 1e-4);
    Call("ds_map_destroy", {Real(map)}, i);
}
