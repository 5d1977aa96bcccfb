// The particle built-ins through the table, as compiled code calls them: the
// "Particle.." names in their order with their counts, handles and their
// errors, particle_get_info, the game's star field made, moved to depth 490
// at the end of the event batch and destroyed, layer moves, persistent
// systems across rooms, and the ready-made effects.
#include <cmath>

#include "ParticleGame.h"

using namespace parttest;
using testval::Bool;
using testval::Num;
using testval::Str;

namespace {

RValue Ref(uint32_t type, int32_t id)
{
    RValue v;
    RValue_InitRef(&v, type, id);
    return v;
}

constexpr uint32_t kSys = 0x4000004, kEmitter = 0x4000008, kType = 0x4000010, kAsset = 0x100000D;

TEST(ParticleNames, AreaHoldsTheBuiltinsInTheirOrder)
{
    const BuiltinArea& area = g_BuiltinAreas[BUILTIN_AREA_PARTICLE];
    ASSERT_EQ(area.count, 76);
    EXPECT_STREQ(area.names[0], "part_type_create");
    EXPECT_STREQ(area.names[19], "part_type_color_mix");
    EXPECT_STREQ(area.names[34], "particle_get_info");
    EXPECT_STREQ(area.names[35], "part_system_create");
    EXPECT_STREQ(area.names[53], "part_particles_create");
    EXPECT_STREQ(area.names[59], "part_emitter_create");
    EXPECT_STREQ(area.names[75], "effect_clear");
}

TEST_F(ParticleGame, EveryNameHasItsBodyAndCount)
{
    const struct {
        const char* name;
        int32_t argc;
    } rows[] = {{"part_type_create", 0},      {"part_type_sprite", 5},
                {"part_type_colour_rgb", 7},  {"part_type_color_hsv", 7},
                {"part_type_orientation", 6}, {"particle_get_info", 1},
                {"part_system_create", -1},   {"part_system_create_layer", -1},
                {"part_system_colour", 3},    {"part_particles_create_color", 6},
                {"part_emitter_region", 8},   {"part_emitter_delay", 5},
                {"effect_create_depth", 6},   {"effect_clear", 0}};
    for (const auto& row : rows) {
        const int32_t index = Function_FindBuiltin(row.name);
        ASSERT_GE(index, 0) << row.name;
        EXPECT_EQ(g_BuiltinFunctions[index].argc, row.argc) << row.name;
    }
    const BuiltinArea& area = g_BuiltinAreas[BUILTIN_AREA_PARTICLE];
    for (int32_t k = 0; k < area.count; ++k) EXPECT_GE(Function_FindBuiltin(area.names[k]), 0) << area.names[k];
}

TEST_F(ParticleGame, TheStarFieldIsMadeMovedToItsDepthAtTheBatchEndAndDestroyed)
{
    const int32_t ps = Handle("part_system_create", {Ref(kAsset, 0)});
    ASSERT_EQ(ps, 0);
    Real("part_system_depth", {Ref(kSys, ps), Num(490)});
    Real("part_system_depth", {Ref(kSys, ps), Num(490)});  // one entry for two calls
    Real("part_system_position", {Ref(kSys, ps), Num(160), Num(0)});
    // Until the batch ends it stays on the dynamic layer at depth 0.
    EXPECT_EQ(Placement(ps), "dynamic 0");
    UpdateActiveLists();
    EXPECT_EQ(Placement(ps), "dynamic 490");
    EXPECT_EQ(Depths(), std::vector<int32_t>{490});  // the emptied depth-0 layer went
    EXPECT_EQ(ParticleSystem_Get(ps)->x, 160);
    EXPECT_EQ(Real("part_system_get_layer", {Num(ps)}), room->m_layers.first->m_id);

    // The stream emits one particle per update.
    for (int32_t k = 0; k < 3; ++k) ParticleSystem_UpdateAll(16666);
    EXPECT_EQ(Real("part_particles_count", {Ref(kSys, ps)}), 3);

    Real("part_system_destroy", {Ref(kSys, ps)});
    EXPECT_EQ(Real("part_system_exists", {Ref(kSys, ps)}), 0);
    EXPECT_TRUE(Depths().empty());
    EXPECT_EQ(Errors(), "");
}

TEST_F(ParticleGame, HandleErrorsNameTheBuiltinTheArgumentAndTheKind)
{
    const int32_t ps = Handle("part_system_create", {});
    Handle("part_emitter_create", {Num(ps)});
    Handle("part_emitter_create", {Num(ps)});
    const int32_t t = Handle("part_type_create", {});
    const struct {
        const char* name;
        std::vector<RValue> args;
        const char* message;
    } cases[] = {
        {"part_emitter_enable",
         {Num(ps), Num(99), Bool(true)},
         "part_emitter_enable argument 2 invalid reference to (particle emitter)"},
        {"part_emitter_delay",
         {Num(ps), Num(0), Num(1), Num(2), Num(2)},
         "part_emitter_delay invalid argument 5 expecting a time source unit"},
        {"part_system_create_layer",
         {Str("nowhere")},
         "part_system_create_layer invalid argument 1 layer name (nowhere) does not exist"},
        {"part_system_create_layer",
         {Num(77)},
         "part_system_create_layer invalid argument 1 layer ID (77) does not exist"},
        {"part_system_create", {Num(5)}, "part_system_create particle system resource 5 does not exist"},
        {"part_type_shape",
         {Ref(kSys, ps), Num(1)},
         "part_type_shape argument 1 incorrect type (particle system instance) expecting a particle type"},
        {"part_type_step",
         {Num(t + 1), Num(1), Num(t)},
         "part_type_step argument 1 invalid reference to (particle type)"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReportOf([&] { Call(c.name, c.args); }), c.message) << c.name;
    EXPECT_EQ(ParticleSystem_Count(), 1);  // the refused creations made nothing

    // Existence questions read quietly; the destroyed system's depth is an error.
    EXPECT_EQ(Real("part_emitter_exists", {Num(ps), Num(99)}), 0);
    EXPECT_EQ(Real("part_emitter_exists", {Num(ps), Ref(kEmitter, 1)}), 1);
    EXPECT_EQ(Real("part_type_exists", {Ref(kType, t)}), 1);
    Real("part_system_destroy", {Num(ps)});
    EXPECT_EQ(ReportOf([&] { EXPECT_EQ(Real("part_system_exists", {Num(ps)}), 0); }), "");
    EXPECT_EQ(ReportOf([&] {
                  Real("part_system_depth", {Num(ps), Num(10)});
              }),
              "part_system_depth argument 1 invalid reference to (particle system instance)");
    // A step spawn of the type itself is taken; the update reports it.
    EXPECT_EQ(ReportOf([&] { Real("part_type_step", {Num(t), Num(1), Num(t)}); }), "");
    // With reports suppressed the built-ins go no further and nothing breaks.
    g_ErrorSuppress = true;
    Real("part_emitter_region", {Num(ps), Num(3), Num(0), Num(1), Num(0), Num(1), Num(0), Num(0)});
    Real("part_particles_create", {Num(40), Num(0), Num(0), Num(t), Num(5)});
    g_ErrorSuppress = false;
}

TEST_F(ParticleGame, ScriptBurstsStreamsAndCreationsCountWholeParticles)
{
    const int32_t ps = Handle("part_system_create", {});
    const int32_t t = Handle("part_type_create", {});
    const int32_t e = Handle("part_emitter_create", {Ref(kSys, ps)});
    Real("part_emitter_region", {Num(ps), Num(e), Num(0), Num(10), Num(0), Num(10), Num(0), Num(0)});
    Real("part_emitter_burst", {Num(ps), Num(e), Num(t), Num(2.7)});
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 2);
    Real("part_particles_create_colour", {Num(ps), Num(5), Num(5), Num(t), Num(0x00FF00), Num(3)});
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 5);
    EXPECT_EQ(ParticleEmitter_Get(ps, e)->particles[4]->colour, 0x00FF00u);
    Real("part_emitter_stream", {Num(ps), Num(e), Num(t), Num(1.9)});
    EXPECT_EQ(ParticleEmitter_Get(ps, e)->number, 1);
    Real("part_particles_clear", {Num(ps)});
    EXPECT_EQ(Real("part_particles_count", {Num(ps)}), 0);
    Real("part_particles_burst", {Num(ps), Num(50), Num(50), Ref(kAsset, 0)});
    EXPECT_EQ(Real("part_particles_count", {Num(ps)}), 1);
}

TEST_F(ParticleGame, InfoDescribesASystemOrAnAsset)
{
    const int32_t ps = Handle("part_system_create", {});
    RValue bare = Call("particle_get_info", {Ref(kSys, ps)});
    ASSERT_EQ(bare.kind & KIND_MASK, VALUE_STRUCT);
    RValue v;
    ASSERT_TRUE(JS_GetIndexedProperty(&bare, "name", &v));
    EXPECT_STREQ(RValue_GetText(&v), "");
    RValue_Release(&v);
    ASSERT_TRUE(JS_GetIndexedProperty(&bare, "emitters", &v));
    ASSERT_EQ(v.kind & KIND_MASK, VALUE_ARRAY);
    EXPECT_EQ(v.pRefArray->length, 0);
    RValue_Release(&v);
    ASSERT_TRUE(JS_GetIndexedProperty(&bare, "oldtonew", &v));
    EXPECT_EQ(v.kind & KIND_MASK, VALUE_BOOL);
    RValue_Release(&v);
    RValue_Release(&bare);

    RValue asset = Call("particle_get_info", {Ref(kAsset, 0)});
    ASSERT_TRUE(JS_GetIndexedProperty(&asset, "yorigin", &v));
    EXPECT_EQ(v.val, 3);
    RValue_Release(&v);
    ASSERT_TRUE(JS_GetIndexedProperty(&asset, "emitters", &v));
    ASSERT_EQ(v.pRefArray->length, 1);
    RValue part, field;
    ASSERT_TRUE(JS_GetIndexedProperty(&v.pRefArray->items[0], "parttype", &part));
    ASSERT_TRUE(JS_GetIndexedProperty(&part, "dir_min", &field));
    EXPECT_EQ(field.val, 270);
    RValue_Release(&field);
    RValue_Release(&part);
    RValue_Release(&v);
    RValue_Release(&asset);
    // An asset that does not exist: nothing.
    RValue none = Call("particle_get_info", {Num(9)});
    EXPECT_EQ(none.kind & KIND_MASK, VALUE_UNDEFINED);
}

TEST_F(ParticleGame, LayerMovesAndClearsKeepOneLinkedElement)
{
    CLayer* named = Layer_CreateInRoom(room, 30, "Stars");
    const int32_t ps = Handle("part_system_create_layer", {Str("stars")});
    EXPECT_EQ(Placement(ps), "30");
    EXPECT_EQ(ParticleSystem_Get(ps)->depth, 30);
    EXPECT_TRUE(ParticleSystem_Get(ps)->destroyAtRoomEnd);

    Real("part_system_layer", {Num(ps), Num(named->m_id)});
    EXPECT_EQ(Placement(ps), "30");
    EXPECT_EQ(named->m_elementCount, 1);
    // part_system_clear puts it back at depth 0.
    Real("part_system_clear", {Num(ps)});
    EXPECT_EQ(Placement(ps), "dynamic 0");
    EXPECT_EQ(named->m_elementCount, 0);

    // A layer of a room that is not running cannot take it: it stays drawable
    // at its depth in the running room, with no stale element id.
    static CRoom* s_other = nullptr;
    CRoom other;
    s_other = &other;
    CLayer* away = Layer_CreateInRoom(&other, -5, "Away");
    ParticleSystem_SetDepth(ps, 12);
    UpdateActiveLists();
    g_pLayerRoomByIndex = [](int32_t) { return s_other; };
    g_LayerTargetRoomIndex = 1;
    Real("part_system_layer", {Num(ps), Num(away->m_id)});
    g_LayerTargetRoomIndex = -1;
    g_pLayerRoomByIndex = nullptr;
    EXPECT_EQ(Placement(ps), "dynamic 12");
    EXPECT_EQ(away->m_elementCount, 0);
    Room_FreeLayers(&other);
}

// A layer set after a depth in the same event batch is where the system
// stays: the waiting depth move does not take it off the layer again.
TEST_F(ParticleGame, TheLayerSetLastWinsOverAWaitingDepthMove)
{
    CLayer* named = Layer_CreateInRoom(room, 30, "Effects");
    const int32_t ps = Handle("part_system_create", {});
    Real("part_system_depth", {Num(ps), Num(100)});
    Real("part_system_layer", {Num(ps), Str("effects")});
    UpdateActiveLists();
    EXPECT_EQ(Placement(ps), "30");
    EXPECT_EQ(Real("part_system_get_layer", {Num(ps)}), named->m_id);
    EXPECT_EQ(named->m_elementCount, 1);
    // A depth asked for after the layer still moves it.
    Real("part_system_depth", {Num(ps), Num(100)});
    UpdateActiveLists();
    EXPECT_EQ(Placement(ps), "dynamic 100");
    EXPECT_EQ(named->m_elementCount, 0);
}

TEST_F(ParticleGame, PersistentSystemsMoveToTheNextRoomAndOthersEnd)
{
    CLayer* named = Layer_CreateInRoom(room, 40, "Sky");
    const int32_t carried = Handle("part_system_create_layer", {Num(named->m_id), Bool(true)});
    const int32_t dynamicCarried = Handle("part_system_create", {});
    ParticleSystem_SetDepth(dynamicCarried, 7);
    UpdateActiveLists();
    const int32_t dropped = Handle("part_system_create_layer", {Str("Sky")});
    // A room element placed from the room's data keeps its place; only its system goes.
    CLayerParticleElement* placed = Layer_AllocParticleElement();
    placed->m_particleAsset = 0;
    Layer_AddNewElement(room, named, placed, true);
    const int32_t fromRoom = placed->m_systemId;
    ASSERT_GE(fromRoom, 0);
    EXPECT_EQ(ParticleEmitter_Get(fromRoom, 0)->name, "stars");

    Particle_RoomEnd();
    EXPECT_FALSE(ParticleSystem_Exists(dropped));
    EXPECT_FALSE(ParticleSystem_Exists(fromRoom));
    EXPECT_EQ(placed->m_systemId, -1);
    // The room layer keeps the element its data placed, whose system went;
    // the element made for the script's system went with that system.
    EXPECT_EQ(named->m_elementCount, 1);
    EXPECT_EQ(named->m_elementsHead, placed);
    EXPECT_EQ(ParticleSystem_Get(carried)->elementId, -1);

    // The next room has a layer of that name (any case) at another depth.
    CRoom* next = new CRoom();
    CLayer* sky = Layer_CreateInRoom(next, 90, "SKY");
    CRoom* first = room;
    room = g_RunRoom = next;
    Particle_RoomStart();
    EXPECT_EQ(Placement(carried), "90");
    EXPECT_EQ(sky->m_elementCount, 1);
    EXPECT_EQ(Placement(dynamicCarried), "dynamic 7");
    // A room without the layer gets a new one of that name at the system's depth.
    Particle_RoomEnd();
    CRoom* third = new CRoom();
    room = g_RunRoom = third;
    Particle_RoomStart();
    CLayer* made = Room_FindLayerByName(third, "Sky");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_depth, 40);  // the system kept the depth it was made at
    EXPECT_EQ(Placement(carried), "40");

    Particle_ResetAll();
    delete first;
    delete next;
}

TEST_F(ParticleGame, EffectsScaleToTheFrameRateAndUseTheSharedSystems)
{
    static double s_speed = 60, s_measured = 60;
    g_pEffectFrameRates = [](double* speed, double* measured) {
        *speed = s_speed;
        *measured = s_measured;
    };
    EXPECT_FLOAT_EQ(Effect_SpeedFactor(), 0.5f);
    s_measured = 45;
    EXPECT_FLOAT_EQ(Effect_SpeedFactor(), 30.0f / 45.0f);
    s_speed = 30;
    EXPECT_FLOAT_EQ(Effect_SpeedFactor(), 1);
    // A game speed past the integers' range counts as the largest integer.
    s_speed = HUGE_VAL;
    EXPECT_FLOAT_EQ(Effect_SpeedFactor(), 30.0f / 45.0f);
    s_speed = 30;

    // A kind outside the list makes the shared systems and the types only.
    Real("effect_create_above", {Num(12), Num(0), Num(0), Num(1), Num(0)});
    ASSERT_TRUE(ParticleSystem_Exists(g_EffectsAbove));
    ASSERT_TRUE(ParticleSystem_Exists(g_EffectsBelow));
    EXPECT_EQ(ParticleType_Count(), 1 + 35);  // the asset's type, then the cache
    EXPECT_EQ(ParticleSystem_CountParticles(g_EffectsAbove), 0);
    UpdateActiveLists();
    EXPECT_EQ(Placement(g_EffectsAbove), "dynamic -15000");
    EXPECT_EQ(Placement(g_EffectsBelow), "dynamic 50");

    Real("effect_create_below", {Num(3), Num(50), Num(50), Num(1), Num(0xFF)});
    EXPECT_EQ(ParticleSystem_CountParticles(g_EffectsBelow), 150);
    room->m_width = 640, room->m_height = 480;
    Real("effect_create_above", {Num(11), Num(0), Num(0), Num(1), Num(0xFFFFFF)});
    EXPECT_EQ(ParticleSystem_CountParticles(g_EffectsAbove), 3);
    EXPECT_EQ(ParticleEmitter_Get(g_EffectsAbove, 0)->particles[0]->life, 240);
    // small explosion at factor 0.5: flames start at speed 1 and live 20 to 30 steps
    s_speed = s_measured = 60;
    Real("effect_create_above", {Num(0), Num(10), Num(10), Num(0), Num(0xFF)});
    const CParticleType* flames = ParticleType_Get(Effect_CachedType(0));
    EXPECT_FLOAT_EQ(flames->speedMin, 1);
    EXPECT_FLOAT_EQ(flames->speedIncr, -0.05f);
    EXPECT_EQ(flames->lifeMin, 20);
    EXPECT_EQ(flames->lifeMax, 30);

    const int32_t own = Handle("part_system_create", {});
    const int32_t t = Handle("part_type_create", {});
    Real("part_particles_create", {Num(own), Num(0), Num(0), Num(t), Num(4)});
    Real("effect_create_depth", {Num(-3), Num(6), Num(1), Num(1), Num(1), Num(0xFFFFFF)});
    EXPECT_EQ(ReportOf([&] {
                  Real("effect_create_layer", {Str("none"), Num(6), Num(1), Num(1), Num(1), Num(0)});
              }),
              "Specified layer does not exist");
    Real("effect_clear", {});
    EXPECT_EQ(ParticleSystem_CountParticles(g_EffectsAbove), 0);
    EXPECT_EQ(ParticleSystem_CountParticles(g_EffectsBelow), 0);
    EXPECT_EQ(ParticleSystem_CountParticles(own), 4);
    int32_t onLayer = 0;
    for (int32_t id = 0; id < ParticleSystem_Count(); ++id)
        if (id != own && id != g_EffectsAbove && id != g_EffectsBelow) onLayer += ParticleSystem_CountParticles(id);
    EXPECT_EQ(onLayer, 1);  // the star on the depth -3 layer's own system
}

// A room built again has its layers' ids again; the layer's effect system of
// the last visit went at room end and its id may be a script's system now.
TEST_F(ParticleGame, ALayerBuiltAgainGetsANewEffectSystem)
{
    const int32_t counter = g_LayerIdCounter;
    Layer_CreateInRoom(room, 10, "fx");
    Real("effect_create_layer", {Str("fx"), Num(6), Num(1), Num(1), Num(1), Num(0xFFFFFF)});
    Particle_RoomEnd();

    CRoom* next = new CRoom();
    g_LayerIdCounter = counter;  // the same layer from the room's data
    CLayer* fx = Layer_CreateInRoom(next, 10, "fx");
    CRoom* first = room;
    room = g_RunRoom = next;
    Particle_RoomStart();
    const int32_t mine = Handle("part_system_create", {});
    Real("effect_create_layer", {Str("fx"), Num(6), Num(1), Num(1), Num(1), Num(0xFFFFFF)});
    EXPECT_EQ(ParticleSystem_CountParticles(mine), 0);
    int32_t onFx = -1;
    for (int32_t id = 0; id < ParticleSystem_Count(); ++id)
        if (ParticleSystem_Exists(id) && ParticleSystem_GetLayer(id) == fx->m_id) onFx = id;
    ASSERT_GE(onFx, 0);
    EXPECT_NE(onFx, mine);
    EXPECT_EQ(ParticleSystem_CountParticles(onFx), 1);
    // Later effects on the layer go to the same system.
    Real("effect_create_layer", {Num(fx->m_id), Num(7), Num(1), Num(1), Num(1), Num(0xFFFFFF)});
    EXPECT_EQ(ParticleSystem_CountParticles(onFx), 2);

    Particle_ResetAll();
    room = g_RunRoom = first;
    delete next;
}

}  // namespace
