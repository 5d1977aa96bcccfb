// The order of a frame's draw events through the room draw: which events run
// once per view and which once per frame, layers by depth (equal depths by
// creation), invisible layers and instances, layer scripts, a depth changed
// while drawing, and what the window shows with the copy off and with GUI
// sizes.
#include <algorithm>
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "ConsoleCapture.h"
#include "GLDriver.h"
#include "LayerDrawTest.h"
#include "RoomWindow.h"
#include "core/Struct.h"
#include "core/Variable_BuiltIn.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_Surface.h"
#include "scene/Graphics_RoomDraw.h"
#include "window/Graphics_Display.h"

namespace Ck37Rdraw {

using namespace drawtest;
using testval::Num;
using testval::Str;

std::vector<std::string> s_log;
int32_t s_mover = -1;  // the instance that moves nearer in its Draw event

std::string Tag(const CInstance* self, const char* what) { return std::to_string(self->m_id) + ":" + what; }

void Pre(CInstance* s, CInstance*) { s_log.push_back(Tag(s, "pre")); }
void Begin(CInstance* s, CInstance*) { s_log.push_back(Tag(s, "begin")); }
void Normal(CInstance* s, CInstance*)
{
    s_log.push_back(Tag(s, "draw"));
    if (s->m_id == s_mover && s->m_depth != -100) {  // as `depth = -100` does
        s->m_depth = -100;
        g_DepthChangeList.AddUnique(s);
    }
}
void End(CInstance* s, CInstance*) { s_log.push_back(Tag(s, "end")); }
void Post(CInstance* s, CInstance*) { s_log.push_back(Tag(s, "post")); }
void GuiBegin(CInstance* s, CInstance*) { s_log.push_back(Tag(s, "guibegin")); }
void Gui(CInstance* s, CInstance*) { s_log.push_back(Tag(s, "gui")); }
void GuiEnd(CInstance* s, CInstance*) { s_log.push_back(Tag(s, "guiend")); }

void ScriptLog(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    s_log.push_back("script:" + std::to_string(g_CurrentEventNumber) + "@" + std::to_string(g_DrawCurrentLayerId));
    RValue_SetReal(&r, 0);
}

RValue Method(TBuiltinFunction fn)
{
    RValue method;
    method.kind = VALUE_STRUCT;
    method.flags = 0;
    method.pObj = JS_NewBuiltinFunction(fn, 0, false);
    return method;
}

void Call(const char* name, std::vector<RValue> args = {})
{
    RValue r = CallBuiltin(name, std::move(args));
    RValue_Release(&r);
}

std::string Joined(const std::vector<std::string>& parts)
{
    std::string all;
    for (const std::string& s : parts) all += (all.empty() ? "" : " ") + s;
    return all;
}

// The events each instance of ids gets, in turn, for one batch of events.
std::string Each(const std::vector<int32_t>& ids, const std::vector<const char*>& whats)
{
    std::vector<std::string> parts;
    for (const char* what : whats)
        for (int32_t id : ids) parts.push_back(std::to_string(id) + ":" + what);
    return Joined(parts);
}

struct Ck37RdrawOrder : LayerDrawTest {
    void SetUp() override
    {
        LayerDrawTest::SetUp();
        StartGame({objtest::ObjectDef{
            "all",
            -1,
            {objtest::EventDef{8, 76, Pre}, objtest::EventDef{8, 72, Begin}, objtest::EventDef{8, 0, Normal},
             objtest::EventDef{8, 73, End}, objtest::EventDef{8, 77, Post}, objtest::EventDef{8, 74, GuiBegin},
             objtest::EventDef{8, 64, Gui}, objtest::EventDef{8, 75, GuiEnd}}}});
        if (Function_FindBuiltin("surface_create") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        g_RenderStateManager.InitDefaults();
        GR_RenderState_InstallHooks();
        RoomDraw_Register();
        g_RunRoom = room;
        s_log.clear();
        s_mover = -1;
    }
    void TearDown() override
    {
        g_RunRoom = nullptr;
        Layer_DropScriptInstance();
        Surface_PopAll();
        Surface_FreeAll();
        g_Render.surfaces.appId = RenderSurfaces{}.appId;
        g_Render.surfaces.app = AppSurfaceState();
        LayerDrawTest::TearDown();
    }
    CInstance* Make(CLayer* layer) { return Command_Create(0, 0, 0, 0, nullptr, nullptr, layer->m_id); }
    void ShowViews(std::initializer_list<int> views)
    {
        room->m_viewsEnabled = true;
        for (int i : views) {
            RoomView& v = room->m_views[i];
            v.visible = true;
            v.width = v.height = 32;
            v.portWidth = v.portHeight = 32;
        }
    }
    std::string Frame()
    {
        s_log.clear();
        Start_Frame();
        DrawRoom();
        GR_D3D_FrameEnd();
        return Joined(s_log);
    }
};

}  // namespace Ck37Rdraw

using namespace Ck37Rdraw;

// Draw Begin, Draw and Draw End run once for each visible view; Pre-Draw,
// Post-Draw and the GUI events once a frame; every batch from the deepest layer.
TEST_F(Ck37RdrawOrder, ViewEventsRunPerViewTheOthersOncePerFrame)
{
    CLayer* back = Layer_Create(room, 100, "back");
    CLayer* front = Layer_Create(room, -100, "front");
    const int32_t near = Make(front)->m_id, far = Make(back)->m_id;
    ShowViews({0, 2});
    const std::vector<int32_t> order = {far, near};
    const std::string view = Each(order, {"begin", "draw", "end"});
    EXPECT_EQ(Frame(), Joined({Each(order, {"pre"}), view, view, Each(order, {"post", "guibegin", "gui", "guiend"})}));
}

// Instances on an invisible layer and invisible instances get none of the
// draw events, the GUI ones included; layer scripts that name no script run
// nothing and leave the frame whole.
TEST_F(Ck37RdrawOrder, InvisibleLayersAndInstancesGetNoDrawEvents)
{
    CLayer* hidden = Layer_Create(room, 0, "hidden");
    CLayer* shown = Layer_Create(room, 10, "shown");
    Make(hidden);
    const int32_t seen = Make(shown)->m_id;
    Make(shown)->m_instanceFlags &= ~INSTANCE_VISIBLE;
    Call("layer_set_visible", {Str("hidden"), Num(0)});
    Call("layer_script_begin", {Str("shown"), Num(99999)});
    Call("layer_script_end", {Str("shown"), Num(-5)});
    const std::string all = Each({seen}, {"pre", "begin", "draw", "end", "post", "guibegin", "gui", "guiend"});
    EXPECT_EQ(Frame(), all);
    EXPECT_EQ(Frame(), all);
}

// A layer's begin script runs in every walk that reaches its layer (even one
// without instances): per view for the view events, once a frame otherwise,
// with the event and the layer readable inside.
TEST_F(Ck37RdrawOrder, ALayerScriptRunsInEveryWalkWithTheEventReadable)
{
    CLayer* mine = Layer_Create(room, 0, "mine");
    CLayer* other = Layer_Create(room, 50, "other");
    const int32_t id = Make(mine)->m_id;
    Call("layer_script_begin", {Str("other"), Method(ScriptLog)});
    ShowViews({0, 2});
    std::vector<std::string> expected;
    const auto step = [&expected, id, other](int sub, const char* what) {
        expected.push_back("script:" + std::to_string(sub) + "@" + std::to_string(other->m_id));
        expected.push_back(std::to_string(id) + ":" + what);
    };
    step(76, "pre");
    for (int view = 0; view < 2; ++view) {
        step(72, "begin");
        step(0, "draw");
        step(73, "end");
    }
    step(77, "post");
    step(74, "guibegin");
    step(64, "gui");
    step(75, "guiend");
    EXPECT_EQ(Frame(), Joined(expected));
}

// Of two layers at one depth the one made later is drawn first; a layer
// moved back to that depth goes behind the other one again.
TEST_F(Ck37RdrawOrder, EqualDepthsDrawTheLaterLayerFirst)
{
    Call("layer_create", {Num(0), Str("first")});
    Call("layer_create", {Num(0), Str("second")});
    const int32_t a = Make(Room_FindLayerByName(room, "first"))->m_id;
    const int32_t b = Make(Room_FindLayerByName(room, "second"))->m_id;
    const std::vector<const char*> all = {"pre", "begin", "draw", "end", "post", "guibegin", "gui", "guiend"};
    EXPECT_EQ(Frame(), Each({b, a}, all));
    Call("layer_depth", {Str("second"), Num(10)});
    Call("layer_depth", {Str("second"), Num(0)});
    EXPECT_EQ(Frame(), Each({a, b}, all));
}

// A depth set in the Draw event moves the instance once the layers are drawn:
// Draw End of this frame already sees the new order, Draw the next frame.
TEST_F(Ck37RdrawOrder, ADepthSetInDrawTakesEffectAfterTheLayers)
{
    const int32_t moved = Make(Layer_Create(room, 100, "back"))->m_id;
    const int32_t still = Make(Layer_Create(room, 0, "front"))->m_id;
    s_mover = moved;
    const std::vector<const char*> tail = {"post", "guibegin", "gui", "guiend"};
    EXPECT_EQ(Frame(), Joined({Each({moved, still}, {"pre", "begin", "draw"}), Each({still, moved}, {"end"}),
                               Each({still, moved}, tail)}));
    EXPECT_EQ(Frame(), Each({still, moved}, {"pre", "begin", "draw", "end", "post", "guibegin", "gui", "guiend"}));
}

namespace Ck37Rdraw {

constexpr int32_t kWin = 64;
constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u, kGrey = 0xFF404040u;

// Fills view 0 (or the room without views) red; the GUI gets a green square
// of 9 x 9 GUI units at its origin.
void PaintRoom(CInstance*, CInstance*)
{
    if (g_Render.roomViews.current == 0) Call("draw_clear", {Num(0x0000FF)});
}
void PaintGui(CInstance*, CInstance*)
{
    Call("draw_set_colour", {Num(0x00FF00)});
    Call("draw_rectangle", {Num(0), Num(0), Num(8), Num(8), Num(0)});
    Call("draw_set_colour", {Num(0xFFFFFF)});
}

// A 64 x 64 game window the room draws into, read back after each frame.
struct Ck37RdrawWindow : GLTest {
    drawtest::GameHost host;
    ConsoleCapture capture;
    RoomWindow window;
    void SetUp() override
    {
        GLTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(window.Open(kWin, kWin, 0u, capture));
        host.SetUp();
        ASSERT_TRUE(objtest::LoadGame(
            {objtest::ObjectDef{"p", -1, {objtest::EventDef{8, 0, PaintRoom}, objtest::EventDef{8, 64, PaintGui}}}}));
        drawtest::EnterLayerGame();
        // The application surface as large as the window.
        g_GameHeader.windowWidth = g_GameHeader.windowHeight = kWin;
        if (Variable_BuiltIn_Find("view_wport") < 0) Variable_BuiltIn_Init();
        RoomWindow_StartViewRoom(host.room);
        host.room->m_viewsEnabled = false;
        host.room->m_width = host.room->m_height = kWin;
        Command_Create(0, 0, 0, 0, nullptr, nullptr, Layer_Create(host.room, 0, "l")->m_id);
    }
    void TearDown() override
    {
        Call("display_set_gui_size", {Num(-1), Num(-1)});
        Call("application_surface_draw_enable", {Num(1)});
        Room_FreeLayers(host.room);
        Function_Free();
        layertest::ResetLayerGlobals();
        host.TearDown();
        Code_Variable_Free();
        window.Close();
    }
    std::vector<uint32_t> Frame()
    {
        Start_Frame();
        DrawRoom();
        GR_D3D_FrameEnd();
        std::vector<uint32_t> p(size_t(kWin) * kWin);
        EXPECT_TRUE(GR_FrameTexture_Read(p.data(), kWin, kWin));
        return p;
    }
    static uint32_t At(const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * kWin + x]; }
};

}  // namespace Ck37Rdraw

// With the copy off the window shows its own colour under the GUI; a GUI size
// of 16 x 16 scales the GUI by 4 onto the 64 x 64 window, maximise mode by its scales.
TEST_F(Ck37RdrawWindow, TheCopySwitchAndTheGuiSizeShowInTheWindow)
{
    g_GameOptions.windowColour = kGrey;
    struct Case {
        const char* what;
        bool copy;
        int gui;              // 0 default, 1 size 16 x 16, 2 maximise x2
        int inside, outside;  // a pixel (n, n) inside and one outside the square
        uint32_t room;
    };
    for (const Case& c : {Case{"default", true, 0, 8, 9, kRed}, Case{"copy off", false, 0, 8, 9, kGrey},
                          Case{"gui 16x16", true, 1, 35, 37, kRed}, Case{"maximised x2", true, 2, 17, 19, kRed}}) {
        SCOPED_TRACE(c.what);
        Call("application_surface_draw_enable", {Num(c.copy ? 1 : 0)});
        if (c.gui == 1) Call("display_set_gui_size", {Num(16), Num(16)});
        if (c.gui == 2) Call("display_set_gui_maximise", {Num(2), Num(2)});
        Frame();
        const std::vector<uint32_t> p = Frame();
        EXPECT_EQ(At(p, 0, 0), kGreen);
        EXPECT_EQ(At(p, c.inside, c.inside), kGreen);
        EXPECT_EQ(At(p, c.outside, c.outside), c.room);
        EXPECT_EQ(At(p, kWin - 1, kWin - 1), c.room);
    }
}

// Each view's clear with the room colour stays inside its own port: view 1's
// clear leaves what view 0 drew.
TEST_F(Ck37RdrawWindow, EachViewClearsOnlyItsPort)
{
    CRoom* room = host.room;
    room->m_viewsEnabled = true;
    room->m_showBackgroundColour = true;
    room->m_backgroundColour = 0xFF0000;
    for (int i : {0, 1}) {
        RoomView& v = room->m_views[i];
        v.visible = true;
        v.width = 32;
        v.height = 64;
        v.portX = 32 * i;
        v.portWidth = 32;
        v.portHeight = 64;
    }
    Frame();
    const std::vector<uint32_t> p = Frame();
    EXPECT_EQ(At(p, 20, 40), kRed);
    EXPECT_EQ(At(p, 40, 40), kBlue);
}

namespace Ck37Rdraw {

struct Ck37RdrawPlain : LayerDrawTest {
    void SetUp() override
    {
        LayerDrawTest::SetUp();
        StartGame({objtest::ObjectDef{"plain", -1, {}}});
        g_RunRoom = room;
    }
    void TearDown() override
    {
        g_RunRoom = nullptr;
        LayerDrawTest::TearDown();
    }
};

}  // namespace Ck37Rdraw

// An instance without a Draw event is drawn with its sprite, its scales,
// angle, blend colour and alpha.
TEST_F(Ck37RdrawPlain, AnInstanceWithoutDrawEventDrawsItsSpriteWithItsImageValues)
{
    CLayer* l = Layer_Create(room, 0, "l");
    CInstance* inst = Command_Create(0, 4, 4, 0, nullptr, nullptr, l->m_id);
    inst->m_spriteIndex = MakeSprite(4, 4, {0xFFFFFFFFu});
    TestStates_SendDefaults();
    struct Case {
        float xs, ys, angle;
        uint32_t blend;
        float alpha;
        std::vector<int> box;  // left, top, right, bottom
        uint32_t colour;
    };
    for (const Case& c :
         {Case{1, 1, 0, 0xFFFFFF, 1, {4, 4, 7, 7}, 0xFFFFFFFFu}, Case{2, 1, 0, 0x0000FF, 1, {4, 4, 11, 7}, 0xFF0000FFu},
          Case{1, 2, 0, 0xFFFFFF, 0.5f, {4, 4, 7, 11}, 0xBF7F7F7Fu},
          Case{1, 1, 90, 0x00FF00, 1, {4, 0, 7, 3}, 0xFF00FF00u}}) {
        SCOPED_TRACE(testing::Message() << c.xs << " " << c.ys << " " << c.angle << " " << c.alpha);
        inst->m_imageXScale = c.xs;
        inst->m_imageYScale = c.ys;
        inst->m_imageAngle = c.angle;
        inst->m_imageBlend = c.blend;
        inst->m_imageAlpha = c.alpha;
        inst->UpdateSimpleDrawFlag();
        ClearTo(0xFF000000u);
        Room_DrawLayers(View(0, 0));
        const std::vector<uint32_t> p = Read(target);
        std::vector<int> box = {W, H, -1, -1};
        uint32_t colour = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if ((At(p, x, y) & 0xFFFFFF) != 0) {
                    box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
                    colour = At(p, x, y);
                }
        EXPECT_EQ(box, c.box);
        EXPECT_EQ(colour, c.colour);
    }
}

// Views on but none visible: nothing of the room is drawn, while Pre-Draw,
// Post-Draw and the GUI events still run.
TEST_F(Ck37RdrawOrder, NoVisibleViewDrawsNoRoomButTheFrameEvents)
{
    const int32_t id = Make(Layer_Create(room, 0, "l"))->m_id;
    room->m_viewsEnabled = true;
    for (RoomView& v : room->m_views) v.visible = false;
    EXPECT_EQ(Frame(), Each({id}, {"pre", "post", "guibegin", "gui", "guiend"}));
}
