// Layer drawing read back under the offscreen driver: the order of the draw
// events and layers (by depth, equal depths later-made first), instances
// drawn by their Draw event or else their sprite, the background fill of a
// background without sprite, vertically tiled backgrounds scrolled by
// fractions of a pixel, particle-system elements, and the per-layer framing
// with the single-instance shortcut.
#include "LayerDrawTest.h"
#include "core/Conversions.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "particles/Particle_Main.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_UserShader.h"
#include "scene/Graphics_Effects.h"

using namespace drawtest;

namespace {

constexpr uint32_t kLayerBlack = RGBA(0, 0, 0);
constexpr uint32_t kLayerRed = RGBA(255, 0, 0);
constexpr uint32_t kLayerGreen = RGBA(0, 255, 0);

void LayerLogDraw(CInstance* self, CInstance* other) { objtest::LogEvent(self, other); }

// The log without the instance ids.
std::vector<std::string> LayerEvents()
{
    std::vector<std::string> out;
    for (const std::string& line : objtest::Log()) out.push_back(line.substr(0, line.rfind(':')));
    return out;
}

CInstance* LayerMakeOn(CLayer* layer, int32_t obj, float x, float y, int32_t sprite = -1)
{
    CInstance* inst = Command_Create(obj, x, y, 0, nullptr, nullptr, layer->m_id);
    inst->m_spriteIndex = sprite;
    return inst;
}

TEST_F(LayerDrawTest, DrawEventsAndLayersInOrder)
{
    using objtest::EventDef;
    StartGame({objtest::ObjectDef{"a", -1, {EventDef{8, 0, LayerLogDraw}}},
               objtest::ObjectDef{"b", -1, {EventDef{8, 0, LayerLogDraw}}},
               objtest::ObjectDef{"c", -1, {EventDef{8, 0, LayerLogDraw}}},
               objtest::ObjectDef{"d", -1, {EventDef{8, 0, LayerLogDraw}}},
               objtest::ObjectDef{"e", -1, {EventDef{8, 72, LayerLogDraw}, EventDef{8, 73, LayerLogDraw}}}});
    CLayer* back = Layer_Create(room, 100, "Back");
    CLayer* front = Layer_Create(room, -100, "Front");
    CLayer* first = Layer_Create(room, 0, "First");
    CLayer* second = Layer_Create(room, 0, "Second");
    LayerMakeOn(front, 1, 0, 0);
    LayerMakeOn(first, 2, 0, 0);
    LayerMakeOn(back, 0, 0, 0);
    LayerMakeOn(second, 3, 0, 0);
    LayerMakeOn(front, 4, 0, 0);
    CLayer* hidden = Layer_Create(room, 50, "Hidden");
    LayerMakeOn(hidden, 0, 0, 0);
    hidden->m_visible = false;
    objtest::Log().clear();

    DrawTheRoom(View(0, 0));
    EXPECT_EQ(LayerEvents(), (std::vector<std::string>{"e:8:72", "a:8:0", "d:8:0", "c:8:0", "b:8:0", "e:8:73"}));
}

TEST_F(LayerDrawTest, InstancesDrawTheirDrawEventElseTheirSprite)
{
    StartGame(
        {objtest::ObjectDef{"painted", -1, {objtest::EventDef{8, 0, LayerLogDraw}}}, objtest::ObjectDef{"plain"}});
    const int32_t red = MakeSprite(4, 4, {kLayerRed});
    const int32_t green = MakeSprite(4, 4, {kLayerGreen});
    CLayer* layer = Layer_Create(room, 0, "Things");
    LayerMakeOn(layer, 0, 2, 2, red);  // its Draw event draws nothing
    LayerMakeOn(layer, 1, 10, 2, green)->m_imageXScale = 2;
    CInstance* simple = LayerMakeOn(layer, 1, 2, 12, green);
    simple->m_imageXScale = 2;
    simple->m_instanceFlags |= INSTANCE_SIMPLE_DRAW;
    LayerMakeOn(layer, 1, 20, 20, green)->m_instanceFlags &= ~static_cast<uint32_t>(INSTANCE_VISIBLE);
    LayerMakeOn(layer, 1, 20, 2);  // no sprite
    objtest::Log().clear();

    ClearTo(kLayerBlack);
    Room_DrawLayers(View(0, 0));
    const auto p = Frame("instances");
    EXPECT_EQ(LayerEvents(), (std::vector<std::string>{"painted:8:0"}));
    EXPECT_EQ(At(p, 3, 3), kLayerBlack) << "the Draw event replaces the sprite";
    EXPECT_EQ(At(p, 10, 3), kLayerGreen);
    EXPECT_EQ(At(p, 17, 3), kLayerGreen);
    EXPECT_EQ(At(p, 18, 3), kLayerBlack);
    EXPECT_EQ(At(p, 5, 13), kLayerGreen) << "simple draw ignores the scale";
    EXPECT_EQ(At(p, 6, 13), kLayerBlack);
    EXPECT_EQ(At(p, 21, 21), kLayerBlack) << "invisible";
    EXPECT_EQ(At(p, 21, 3), kLayerBlack) << "no sprite";
}

TEST_F(LayerDrawTest, BackgroundWithoutSpriteFillsTheTarget)
{
    StartGame({});
    CLayer* layer = Layer_Create(room, 0, "Fill");
    auto* b = Layer_AllocBackgroundElement();
    b->m_data = new CLayerBackgroundData();
    b->m_data->sprite = -1;
    b->m_data->blend = 0xFF0000FF;  // red; the top byte is not the alpha
    b->m_data->alpha = 0.5f;
    Layer_AddNewElement(room, layer, b, true);
    TestStates_Set(12, 0);  // blending off: the written alpha is read back

    const DrawRegion region = View(40, 40);
    float view[16];
    GR_Matrix_Get(MATRIX_VIEW, view);
    ClearTo(kLayerBlack);
    Room_DrawLayers(region);
    const auto p = Frame("background_fill");
    for (const auto& xy : {std::pair{0, 0}, std::pair{31, 31}, std::pair{16, 5}})
        EXPECT_EQ(At(p, xy.first, xy.second), RGBA(255, 0, 0, 127));
    float after[16];
    GR_Matrix_Get(MATRIX_VIEW, after);
    EXPECT_EQ(memcmp(view, after, sizeof view), 0) << "the view comes back";
}

// A vertically (and horizontally) tiled background of 8 x 6 pixels, every
// row its own colour, under a camera and a layer that both move by 0.4
// pixels a step: every pixel of every frame shows one of the rows.
TEST_F(LayerDrawTest, TiledBackgroundAtFractionalPositionsLeavesNoGapRow)
{
    StartGame({});
    std::vector<uint32_t> rows;
    for (uint32_t r = 0; r < 6; ++r) rows.push_back(RGBA(40 * r + 40, 255 - 40 * r, 128));
    SpriteBitmap image(8, 6);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) image.pixels[size_t(y) * 8 + x] = rows[size_t(y)];
    auto* s = new CSprite();
    std::vector<SpriteBitmap> frames;
    frames.push_back(image);
    s->SetBitmapFrames(std::move(frames), 3, 2);  // the origin does not move the tiles
    const int32_t sprite = Sprite_Add(s);

    CLayer* layer = Layer_Create(room, 0, "Stars");
    const double id = CallBuiltin("layer_background_create", {testval::Num(layer->m_id), testval::Num(sprite)}).val;
    CallBuiltin("layer_background_htiled", {testval::Num(id), testval::Num(1)});
    CallBuiltin("layer_background_vtiled", {testval::Num(id), testval::Num(1)});

    // Point-sampled, as the game's pixel art is drawn.
    TestStates_SetSampler(0, 0, 0);
    TestStates_SetSampler(0, 1, 0);
    for (int32_t step = 0; step < 40; ++step) {
        layer->m_y = 0.4f * step;
        layer->m_x = 0.4f * step / 3;
        ClearTo(kLayerBlack);
        Room_DrawLayers(View(0, 1000 - 0.4f * 3 * step));
        const auto p = step % 10 == 0 ? Frame("tiled_" + std::to_string(step)) : Read(target);
        int32_t gaps = 0;
        for (uint32_t c : p)
            if (std::find(rows.begin(), rows.end(), c) == rows.end()) ++gaps;
        ASSERT_EQ(gaps, 0) << "step " << step;
    }
    EXPECT_EQ(s->m_xOrigin, 3) << "the origin is restored";
}

// Sprite and tile elements sit at the layer's offset; a stretched background
// covers the room whatever its sprite's size.
TEST_F(LayerDrawTest, ElementsAtTheLayerOffsetAndAStretchedBackground)
{
    StartGame({});
    room->m_width = 64;
    room->m_height = 64;
    const int32_t red = MakeSprite(4, 4, {kLayerRed});
    const int32_t green = MakeSprite(8, 8, {kLayerGreen});
    CLayer* ground = Layer_Create(room, 10, "Ground");
    CLayer* things = Layer_Create(room, 0, "Things");
    things->m_x = 10;
    const double bg = CallBuiltin("layer_background_create", {testval::Num(ground->m_id), testval::Num(green)}).val;
    CallBuiltin("layer_background_stretch", {testval::Num(bg), testval::Num(1)});
    const double sprite = CallBuiltin("layer_sprite_create",
                                      {testval::Num(things->m_id), testval::Num(2), testval::Num(2), testval::Num(red)})
                              .val;
    ASSERT_GE(sprite, 0);
    auto tileAt = [&](float x, float y) {
        return CallBuiltin("layer_tile_create",
                           {testval::Num(things->m_id), testval::Num(x), testval::Num(y), testval::Num(red),
                            testval::Num(0), testval::Num(0), testval::Num(2), testval::Num(2)})
            .val;
    };
    tileAt(2, 20);
    tileAt(200, 20);  // outside the view: culled

    ClearTo(kLayerBlack);
    Room_DrawLayers(View(16, 16));  // the room's lower right quarter
    const auto p = Frame("elements");
    EXPECT_EQ(At(p, 31, 31), kLayerGreen) << "the stretched background reaches the room's corner";
    ClearTo(kLayerBlack);
    Room_DrawLayers(View(0, 0));
    const auto q = Frame("elements_origin");
    EXPECT_EQ(At(q, 12, 2), kLayerRed);
    EXPECT_EQ(At(q, 15, 5), kLayerRed);
    EXPECT_EQ(At(q, 16, 6), kLayerGreen);
    EXPECT_EQ(At(q, 12, 20), kLayerRed);
    EXPECT_EQ(At(q, 13, 21), kLayerRed);
    EXPECT_EQ(At(q, 14, 22), kLayerGreen) << "a tile shows only its region";
}

// A particle-system element scales and turns the system's particles about
// the system's position, then moves them by the element's offset; the world
// matrix comes back after. Read back: white squares on black.
TEST_F(LayerDrawTest, ParticleElementsPlaceTheSystemThroughTheWorldMatrix)
{
    StartGame({});
    ASSERT_TRUE(Particle_Init());
    const int32_t system = ParticleSystem_NewInstance(false);
    ParticleSystem_SetPosition(system, 6, 20);
    const int32_t square = ParticleType_Create();
    ParticleType_SetShape(square, 2);
    ParticleType_SetSize(square, 2 / 64.0f / 0.9f, 2 / 64.0f / 0.9f, 0, 0);   // about 2 pixels
    ParticleSystem_CreateParticlesColour(system, 0, 0, square, 0xFFFFFF, 1);  // at the system's position
    ParticleSystem_CreateParticlesColour(system, 5, 0, square, 0xFFFFFF, 1);  // 5 pixels right of it
    CLayer* layer = Layer_Create(room, 0, "Sparks");
    CLayerParticleElement* e = Layer_AllocParticleElement();
    e->m_systemId = system;
    e->m_xscale = 2;
    e->m_x = 3;
    Layer_AddNewElement(room, layer, e, false);
    float kept[16];
    GR_Matrix_Get(MATRIX_WORLD, kept);
    ClearTo(kLayerBlack);
    Room_DrawLayers(View(0, 0));
    const auto p = Frame("particle_element");
    EXPECT_EQ(At(p, 9, 20), RGBA(255, 255, 255)) << "the system's own position moves only by the offset";
    EXPECT_EQ(At(p, 19, 20), RGBA(255, 255, 255)) << "5 right of the system lands 10 right, plus the offset";
    EXPECT_EQ(At(p, 14, 20), kLayerBlack) << "not drawn unscaled";
    EXPECT_EQ(At(p, 19, 24), kLayerBlack) << "nor scaled vertically";
    float after[16];
    GR_Matrix_Get(MATRIX_WORLD, after);
    EXPECT_EQ(memcmp(kept, after, sizeof kept), 0) << "the world matrix comes back";

    ParticleSystem_SetAutoDraw(system, false);
    ClearTo(kLayerBlack);
    Room_DrawLayers(View(0, 0));
    const auto q = Frame("particle_element_not_automatic");
    EXPECT_EQ(At(q, 9, 20), kLayerBlack) << "not drawn automatically: skipped";
    EXPECT_EQ(At(q, 19, 20), kLayerBlack);
    Room_ReleaseLayerElements(room);
}

// The framing of a draw event: the layer's effect, shader and scripts around
// its instances; with one instance of one type only its layer is framed.
// The effects log their method, the layer and sub-kind then current, their
// argument and the shader in use; the Draw event logs the shader it runs under.
std::vector<std::string> s_layerFraming;

std::string LayerShaderNow()
{
    const CShader* shader = Shader_GetCurrent();
    return shader && shader->name ? shader->name : "none";
}

void LayerLogEffect(const char* method, int32_t argc, RValue* args)
{
    s_layerFraming.push_back(std::string(method) + ":" + std::to_string(g_DrawCurrentLayerId) + ":" +
                             std::to_string(g_CurrentEventNumber) + ":" +
                             std::to_string(argc ? RValue_ToInt32(&args[0]) : -1) + ":" + LayerShaderNow());
}
void LayerEffectBegin(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    LayerLogEffect("layer_begin", argc, args);
}
void LayerEffectEnd(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    LayerLogEffect("layer_end", argc, args);
}
void LayerLogDrawShader(CInstance* self, CInstance* other)
{
    objtest::LogEvent(self, other);
    s_layerFraming.push_back("draw:" + LayerShaderNow());
}

// The layer's effect: an effect instance over a struct with the two methods.
void LayerGiveEffect(CLayer* layer)
{
    RValue hostValue;
    RValue_InitUndefined(&hostValue);
    ZBObjectBase* host = RValue_SetNewStruct(&hostValue);
    const std::pair<const char*, TBuiltinFunction> methods[] = {{"layer_begin", LayerEffectBegin},
                                                                {"layer_end", LayerEffectEnd}};
    for (const auto& [name, fn] : methods) {
        GCContainerScope scope(host);
        CScriptRef* m = JS_NewBuiltinFunction(fn, 1, false);
        host->AddObject(name, m, PROP_DEFAULT);
        GC_WriteBarrier(host, m);
    }
    RValue effect;
    effect.pObj = new EffectInstance(host, nullptr);
    effect.flags = 0;
    effect.kind = VALUE_STRUCT;
    Layer_SetEffect(layer, &effect);
    RValue_Release(&hostValue);
}

TEST_F(LayerDrawTest, SingleInstanceShortcutFramesOnlyItsLayer)
{
    StartGame(
        {objtest::ObjectDef{"gui", -1, {objtest::EventDef{8, 64, LayerLogDrawShader}}}, objtest::ObjectDef{"other"}});
    CLayer* front = Layer_Create(room, -10, "Front");
    CLayer* back = Layer_Create(room, 10, "Back");
    auto* shader = new CShader();  // a record only: its program is never built here
    shader->name = "sh_front";
    front->m_shader = Shader_AddRecord(shader);
    LayerGiveEffect(front);
    LayerGiveEffect(back);
    LayerMakeOn(back, 1, 0, 0);
    LayerMakeOn(front, 0, 0, 0);
    s_layerFraming.clear();
    objtest::Log().clear();
    const std::string f = std::to_string(front->m_id), b = std::to_string(back->m_id);

    Perform_DrawEvent(View(0, 0), 8, 64);
    EXPECT_EQ(s_layerFraming, (std::vector<std::string>{"layer_begin:" + f + ":64:" + f + ":none", "draw:sh_front",
                                                        "layer_end:" + f + ":64:" + f + ":none"}));
    EXPECT_EQ(LayerEvents(), (std::vector<std::string>{"gui:8:64"}));

    // Once any layer has a script, every layer is framed.
    Layer_EnsureScriptInstance();
    s_layerFraming.clear();
    Perform_DrawEvent(View(0, 0), 8, 64);
    EXPECT_EQ(s_layerFraming, (std::vector<std::string>{"layer_begin:" + b + ":64:" + b + ":none",
                                                        "layer_end:" + b + ":64:" + b + ":none",
                                                        "layer_begin:" + f + ":64:" + f + ":none", "draw:sh_front",
                                                        "layer_end:" + f + ":64:" + f + ":none"}));
    EXPECT_EQ(g_DrawCurrentLayerId, -1);

    // An effect that is not active frames nothing.
    front->m_effectActive = false;
    s_layerFraming.clear();
    Perform_DrawEvent(View(0, 0), 8, 64);
    EXPECT_EQ(s_layerFraming, (std::vector<std::string>{"layer_begin:" + b + ":64:" + b + ":none",
                                                        "layer_end:" + b + ":64:" + b + ":none", "draw:sh_front"}));
    Room_ReleaseLayerElements(room);
}

TEST_F(LayerDrawTest, PreDrawClearsOnceBeforeTheFirstInstance)
{
    StartGame({objtest::ObjectDef{"pre", -1, {objtest::EventDef{8, 76, LayerLogDraw}}}});
    CLayer* layer = Layer_Create(room, 0, "L");
    Window_SetColour(0x00FF00);
    ClearTo(kLayerRed);
    EXPECT_FALSE(Perform_PreDrawEvent(View(0, 0), 8, 76, true)) << "no instance: no clear";
    EXPECT_EQ(Frame("predraw_none")[0], kLayerRed);
    LayerMakeOn(layer, 0, 0, 0);
    LayerMakeOn(layer, 0, 0, 0);
    objtest::Log().clear();
    EXPECT_TRUE(Perform_PreDrawEvent(View(0, 0), 8, 76, true));
    EXPECT_EQ(Frame("predraw_cleared")[0], kLayerGreen);
    EXPECT_EQ(LayerEvents(), (std::vector<std::string>{"pre:8:76", "pre:8:76"}));
}

}  // namespace
