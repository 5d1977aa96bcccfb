// Debug references and the script-built debug views, through their built-ins.
#include <gtest/gtest.h>

#include <string>

#include <imgui.h>

#include "Builtins.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Error.h"
#include "core/Variable.h"
#include "core/Variable_Names.h"
#include "debug/Debug_OverlayFlags.h"
#include "debug/Debug_Refs.h"
#include "debug/Debug_Views.h"
#include "input/IO_State.h"
#include "library/Async_Queue.h"
#include "data/TexturePages.h"
#include "render/Graphics_TextureTable.h"
#include "sprites/Sprite_Bitmap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using namespace overlaygame;
using testval::Num;
using testval::Str;

// The helpers read and write globals directly on the global object, without the built-ins, so a
// fault in a built-in under test cannot hide behind them.
struct ViewsTest : OverlayGameTest {
    // Takes over the value passed in: it is stored and then released here, so a caller passes a
    // fresh value and does not release it afterwards.
    static void SetGlobal(const char* name, RValue value)
    {
        Variable_SetValue(g_pGlobalObject, Code_Variable_Lookup(name), NO_ARRAY_INDEX, &value);
        RValue_Release(&value);
    }
    static double GlobalNumber(const char* name)
    {
        RValue v;
        // The result of the read is not checked, so v has to hold something defined beforehand.
        RValue_InitUndefined(&v);
        Variable_GetValue(g_pGlobalObject, Code_Variable_Lookup(name), NO_ARRAY_INDEX, &v, false, false);
        const double d = RValue_AsReal(&v);
        RValue_Release(&v);
        return d;
    }
    static std::string GlobalText(const char* name)
    {
        RValue v;
        RValue_InitUndefined(&v);
        Variable_GetValue(g_pGlobalObject, Code_Variable_Lookup(name), NO_ARRAY_INDEX, &v, false, false);
        // The text is copied into a std::string before v is released. A value of another kind
        // gives a marker text, so a failed comparison shows the reason.
        std::string text = KindOf(&v) == VALUE_STRING ? RValue_GetText(&v) : "(not a string)";
        RValue_Release(&v);
        return text;
    }
    // ref_create(global struct, name [, third]) as a handle index.
    static int32_t GlobalRef(const char* name)
    {
        RValue global;
        RValue_InitUndefined(&global);
        global.kind = VALUE_STRUCT;
        global.pObj = g_pGlobalObject;
        RValue r = CallBuiltin("ref_create", {global, Str(name)});
        EXPECT_EQ(KindOf(&r), static_cast<uint32_t>(VALUE_REF));
        // The handle index sits in the low 32 bits of the value; the mask drops what lies above
        // them. Handle() goes the other way.
        return static_cast<int32_t>(r.bits & 0xffffffffu);
    }
    // Wraps a bare index as a debug reference value without checking it, so a test can also hand a
    // built-in an index that the table does not hold.
    static RValue Handle(int32_t h)
    {
        RValue v;
        RValue_InitRef(&v, REFTYPE_DBGREF, h);
        return v;
    }
};

TEST_F(ViewsTest, AddingFirstMakesTheDefaultViewAndSection)
{
    // The counts below need an empty list: with a view already there, the watch would have no
    // reason to make one.
    ASSERT_TRUE(DebugView_List().empty());
    SetGlobal("speed", Num(3));
    RValue none = CallBuiltin("dbg_watch", {Handle(GlobalRef("speed"))});
    RValue_Release(&none);
    ASSERT_EQ(DebugView_List().size(), 1u);
    const DBGView* view = DebugView_List()[0];
    EXPECT_EQ(view->label, "Default");
    EXPECT_EQ(view->width, 500);
    EXPECT_EQ(view->height, 400);
    ASSERT_EQ(view->sections.size(), 1u);
    EXPECT_EQ(view->sections[0]->label, "Default");
    EXPECT_EQ(view->sections[0]->controls.size(), 1u);
    // The mask leaves other flags free to be in any state, but both of its bits, 0x40000000 and
    // 0x100, must be set once a control was added.
    EXPECT_EQ((DebugOverlayFlags & 0x40000100u), 0x40000100u);

    // dbg_section with no view also starts with "Default"; then a named view takes the next ones.
    RValue v = CallBuiltin("dbg_view", {Str("Tools"), testval::Bool(true)});
    // The section goes into the view made last, hence index 1 in the list and not "Default" at
    // index 0.
    RValue s = CallBuiltin("dbg_section", {Str("Main")});
    ASSERT_EQ(DebugView_List().size(), 2u);
    EXPECT_EQ(DebugView_List()[1]->sections[0]->label, "Main");
    RValue gone = CallBuiltin("dbg_section_delete", {s});
    EXPECT_TRUE(ZBGetBool(&gone, 0));
    // The same value is passed again after its section is gone: the call has to answer false, not
    // fail.
    gone = CallBuiltin("dbg_section_delete", {s});
    EXPECT_FALSE(ZBGetBool(&gone, 0));
    gone = CallBuiltin("dbg_view_delete", {v});
    EXPECT_TRUE(ZBGetBool(&gone, 0));
    EXPECT_EQ(DebugView_List().size(), 1u);
}

TEST_F(ViewsTest, ReferencesReadVariablesElementsAndFollowKeys)
{
    // Both references are made before this test gives hp a value. That works because the variable
    // is looked up when the reference is read, and two references to one name get separate
    // handles.
    const int32_t first = GlobalRef("hp");
    EXPECT_EQ(GlobalRef("hp"), first + 1);  // handles count up
    SetGlobal("hp", Num(7));
    EXPECT_EQ(DebugView_WatchText(Ref_Get(first)), "7");

    // An element of a number is never read; of an array, by index or by a key reference.
    EXPECT_EQ(DebugView_WatchText(Ref_Get(Ref_CreateFromRefIndex(first, 0))), "Unable to evaluate");
    // Three zeros, so an element that was written (9) can be told from one that was not (0).
    SetGlobal("table", CallBuiltin("array_create", {Num(3), Num(0)}));
    const int32_t table = GlobalRef("table");
    const int32_t slot = GlobalRef("slot");
    SetGlobal("slot", Num(1));
    // The key is itself a reference, read anew at each use. With slot at 1 the write lands in
    // table[1]; once slot is 2, the same handle reads table[2], which is still 0.
    const int32_t keyed = Ref_CreateFromRefKey(table, slot);
    RValue nine;
    RValue_InitReal(&nine, 9);
    ASSERT_TRUE(Ref_Get(keyed)->Set(&nine));
    // Reads element 1 through a separate fixed-index reference, which proves where the keyed write
    // went without relying on the key.
    EXPECT_EQ(DebugView_WatchText(Ref_Get(Ref_CreateFromRefIndex(table, 1))), "9");
    SetGlobal("slot", Num(2));
    EXPECT_EQ(DebugView_WatchText(Ref_Get(keyed)), "0");

    // Handles outside the table are refused.
    EXPECT_EQ(Ref_CreateFromRefIndex(Ref_Count(), 0), -1);
    EXPECT_EQ(Ref_CreateFromRefKey(table, -5), -1);
    // The built-in raises a script error for a bad handle, where the functions above return -1.
    EXPECT_THROW(CallBuiltin("ref_create", {Handle(Ref_Count() + 3), Num(1)}), ZBTXSException);
}

TEST_F(ViewsTest, DestroyedInstanceIsUnableToEvaluate)
{
    RValue inst = CallBuiltin("instance_create_depth", {Num(0), Num(0), Num(0), Num(0)});
    // The instance has no hp set by this test; the write through the reference below is what gives
    // it one.
    RValue r = CallBuiltin("ref_create", {inst, Str("hp")});
    const int32_t h = static_cast<int32_t>(r.bits & 0xffffffffu);
    RValue five;
    RValue_InitReal(&five, 5);
    ASSERT_TRUE(Ref_Get(h)->Set(&five));
    EXPECT_EQ(DebugView_WatchText(Ref_Get(h)), "5");
    RValue none = CallBuiltin("instance_destroy", {inst});
    // Frames and a collection run between the destroy and the last read, so the reference is tried
    // on an instance that is long gone, not on one destroyed a moment ago.
    Step(2);
    RValue_Release(&none);
    none = CallBuiltin("gc_collect", {});
    RValue_Release(&none);
    Step(1);
    EXPECT_EQ(DebugView_WatchText(Ref_Get(h)), "Unable to evaluate");
}

// dbg_drop_down still needs its specifier or values: without them the count
// is reported and nothing is made (nothing past them is read).
TEST_F(ViewsTest, MissingLeadingArgumentsAreReported)
{
    const struct {
        const char* name;
        std::vector<RValue> args;
    } cases[] = {
        {"dbg_drop_down", {Handle(GlobalRef("speed"))}},
    };
    SetGlobal("speed", Num(3));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted before the call: adding a control can make the "Default" view, and a refused
        // call must not leave one behind.
        const size_t views = DebugView_List().size();
        EXPECT_EQ(ReportedScriptError([&] { RValue r = CallBuiltin(c.name, c.args); RValue_Release(&r); }),
                  std::string(c.name) + "() - wrong number of arguments");
        EXPECT_EQ(DebugView_List().size(), views);
    }
}

TEST_F(ViewsTest, DropDownSpecifiersAndArrays)
{
    SetGlobal("mode", Num(0));
    const int32_t mode = GlobalRef("mode");
    // An entry without a number takes the previous value plus one, starting at 0. "A,B:5,C" gives
    // A=0, B=5, C=6, so 6 finds index 2 and 5 finds index 1; 3 matches nothing and falls back to
    // index 0. In "Off:-1,On,Boost:10", On follows -1 and is 0, hence index 1.
    const struct {
        const char* specifier;
        double value;
        int32_t index;
    } cases[] = {
        {"A,B:5,C", 6, 2}, {"A,B:5,C", 3, 0}, {"A,B:5,C", 5, 1}, {"Low,Mid,High", 2, 2}, {"Off:-1,On,Boost:10", 0, 1},
        {"Off:-1,On,Boost:10", 10, 2},
    };
    for (const auto& c : cases) {
        // Each pass adds one more control to the same section, so later checks look at the last
        // control and not at a fixed position.
        const DBGControl* d = DebugView_AddDropDown(nullptr, mode, c.specifier);
        ASSERT_NE(d, nullptr);
        RValue v;
        RValue_InitReal(&v, c.value);
        EXPECT_EQ(DebugView_DropDownIndex(d, &v), c.index) << c.specifier << " " << c.value;
    }
    std::vector<RValue> values = {Num(1), Num(2), Num(3)};
    EXPECT_EQ(DebugView_AddDropDownArray(nullptr, mode, {"one", "two"}, values), nullptr);  // a value without a name
    const DBGControl* d = DebugView_AddDropDownArray(nullptr, mode, {"one", "two", "three"}, values);
    ASSERT_NE(d, nullptr);
    RValue three = Num(3);
    EXPECT_EQ(DebugView_DropDownIndex(d, &three), 2);
    // Ref_Count() is one past the last handle, the smallest index that must be refused.
    EXPECT_EQ(DebugView_AddDropDown(nullptr, Ref_Count(), "A"), nullptr);  // no such reference

    // Through the table, values that are not texts and no names: each is
    // named by its text, as string() gives it.
    RValue numbers;
    RValue_InitArray(&numbers);
    for (int32_t k = 0; k < 3; ++k) {
        RValue n = Num(k + 1);
        Array_SetValue(&numbers, &n, nullptr, k);
    }
    RValue none = CallBuiltin("dbg_drop_down", {Handle(mode), numbers});
    RValue_Release(&none);
    // The built-in does not hand back its control, so it is fetched as the last control of the
    // last section of the last view. The values are 1, 2 and 3, so 2 is at index 1.
    const DBGSection* section = DebugView_List().back()->sections.back();
    ASSERT_FALSE(section->controls.empty());
    RValue two = Num(2);
    EXPECT_EQ(DebugView_DropDownIndex(section->controls.back(), &two), 1);
}

TEST_F(ViewsTest, CopyGivesJsonAndPasteWritesOnlyMatchingControls)
{
    SetGlobal("speed", Num(2.5));
    SetGlobal("debug", testval::Bool(true));
    SetGlobal("other", Num(1));
    // Made before the controls, because controls join the section made last; the sliders for the
    // second section likewise follow its dbg_section call.
    RValue s1 = CallBuiltin("dbg_section", {Str("First")});
    DebugView_AddSlider(nullptr, GlobalRef("speed"), 0, 10);
    DebugView_AddCheckBox(nullptr, GlobalRef("debug"));
    DebugView_AddWatch(nullptr, GlobalRef("other"));  // watches are not copied
    const std::string text = static_cast<DBGSection*>(s1.ptr)->CopyText();
    // The controls have no label, and their JSON keys are the names of the variables.
    EXPECT_NE(text.find("\"speed\":2.5"), std::string::npos) << text;
    EXPECT_NE(text.find("\"debug\":true"), std::string::npos) << text;
    EXPECT_EQ(text.find("other"), std::string::npos) << text;

    RValue s2 = CallBuiltin("dbg_section", {Str("Second")});
    DebugView_AddSlider(nullptr, GlobalRef("speed"), 0, 10);
    DebugView_AddSlider(nullptr, GlobalRef("other"), 0, 10);
    const auto* second = static_cast<DBGSection*>(s2.ptr);
    // Of the three keys, just "speed" has a control in this section. "debug" has one in the first
    // section, which this paste must not touch, and "missing" has none. The slider on "other"
    // finds no key and keeps its 1.
    second->PasteText("{ \"speed\": 4, \"debug\": false, \"missing\": 1 }");
    EXPECT_EQ(GlobalNumber("speed"), 4);
    EXPECT_EQ(GlobalNumber("other"), 1);
    EXPECT_EQ(GlobalNumber("debug"), 1);  // no check box in that section
    second->PasteText("[1, 2]");          // not an object: nothing changes
    second->PasteText("not json");
    EXPECT_EQ(GlobalNumber("speed"), 4);
}

TEST_F(ViewsTest, ButtonRunsAtTheNextFrameWithArgumentZero)
{
    // The function's row number, stored in a global, is what the button's reference yields as the
    // action to run.
    int32_t row = -1;
    ASSERT_TRUE(Function_Find("show_debug_message", &row));
    SetGlobal("say", Num(row));
    SetGlobal("nothing", Num(-3));
    RValue say;
    RValue_InitUndefined(&say);
    ASSERT_TRUE(Ref_Get(GlobalRef("say"))->Get(&say));
    // Without a JSON text the function gets 0 and prints "0"; with one it gets the parsed struct,
    // whose printed text contains "a".
    DebugButton_QueueAction(&say, nullptr);
    DebugButton_QueueAction(&say, "{\"a\": 1}");
    EXPECT_EQ(DebugButton_PendingActions(), 2);
    // Cleared just before the step, so that the search below sees the output of that step alone.
    consoles.release.m_text.clear();
    consoles.error.m_text.clear();
    Step(1);
    EXPECT_EQ(DebugButton_PendingActions(), 0);
    const std::string out = std::string(consoles.release.Text()) + consoles.error.Text();
    // The second search starts where the first match was found, so it also checks that the actions
    // ran in the order they were queued.
    const size_t zero = out.find("0\n");
    ASSERT_NE(zero, std::string::npos) << out;
    EXPECT_NE(out.find("a", zero), std::string::npos) << out;  // the second in click order
    // The referenced value, -3, is not looked at when the button is made: the control is added all
    // the same.
    EXPECT_NE(DebugView_AddButton("go", GlobalRef("nothing"), 150, 25), nullptr);

    // The queue is drained by the asynchronous step itself, not by the frame start.
    DebugButton_QueueAction(&say, nullptr);
    EXPECT_EQ(DebugButton_PendingActions(), 1);
    Http_ProcessResponses();
    EXPECT_EQ(DebugButton_PendingActions(), 0);
    RValue_Release(&say);
}

// A text field the user clicks takes the characters typed next (as the window's
// character messages bring them) and writes them through its reference.
TEST_F(ViewsTest, TypedCharactersReachTheFocusedTextField)
{
    SetGlobal("name", Str("ab"));
    RValue view = CallBuiltin("dbg_view", {Str("Edit"), testval::Bool(true), Num(10), Num(30), Num(300), Num(150)});
    RValue_Release(&view);
    ASSERT_NE(DebugView_AddTextInput("name", GlobalRef("name")), nullptr);
    ShowOverlay(true);
    DebugOverlayFlags &= ~DEBUG_OVERLAY_FPS;  // the FPS window closed: it would cover the view
    Step(2);
    // The field (in the right-hand column) is where the pointer turns into the text cursor.
    int32_t fieldY = -1;
    // Scans down a column inside the view, which spans x 10 to 310 and y 30 to 180. Each move
    // needs a step, since the library picks the cursor shape while it builds a frame.
    for (int32_t y = 32; y < 180 && fieldY < 0; y += 3) {
        IO_OnMouseMove(240, y);
        Step(1);
        if (ImGui::GetMouseCursor() == ImGuiMouseCursor_TextInput) fieldY = y;
    }
    ASSERT_GE(fieldY, 0) << "no text field under the pointer";
    // Press and release are given a frame each, so the library sees a full click and not a button
    // that changed twice within one frame.
    IO_OnMouseDown(1, 240, fieldY);
    Step(1);
    IO_OnMouseUp(1, 240, fieldY);
    Step(1);
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    for (uint32_t c : {uint32_t('c'), uint32_t('d')}) IO_OnChar(c);
    Step(2);
    EXPECT_EQ(GlobalText("name"), "abcd");
    // After a click away from the field, typed characters no longer reach it.
    IO_OnMouseMove(300, 230);
    // The point (300, 230) lies below the view's bottom edge at 180, so the click lands on no part
    // of it.
    IO_OnMouseDown(1, 300, 230);
    Step(1);
    IO_OnMouseUp(1, 300, 230);
    Step(2);  // the library reports the change of focus a frame late
    EXPECT_FALSE(ImGui::GetIO().WantTextInput);
    IO_OnChar('e');
    Step(2);
    EXPECT_EQ(GlobalText("name"), "abcd");
}

}  // namespace

namespace {

using namespace overlaygame;

struct ViewsDrawTest : OverlayGameTest {};

// How many of the overlay's draw commands use the texture.
int CommandsWithTexture(const GRTexture* texture)
{
    // The draw data is null until a frame was rendered; the loop condition then leaves the count
    // at 0. Commands without elements draw nothing and are not counted.
    const ImDrawData* data = ImGui::GetDrawData();
    int n = 0;
    for (int l = 0; data && l < data->CmdListsCount; ++l)
        for (const ImDrawCmd& cmd : data->CmdLists[l]->CmdBuffer) n += cmd.TextureId == texture && cmd.ElemCount > 0;
    return n;
}

// dbg_sprite shows the frame its image reference names (modulo the frame
// count) from the sprite's own texture; a negative frame shows nothing.
TEST_F(ViewsDrawTest, SpriteShowsTheReferencedFrame)
{
    std::vector<SpriteBitmap> frames;
    frames.emplace_back(8, 8, 0xFF0000FFu);
    frames.emplace_back(8, 8, 0xFF00FF00u);
    // Not deleted by the test: Sprite_Add puts it in the sprite table, and the pointer is used
    // again below to find its textures.
    auto* sprite = new CSprite();
    sprite->SetBitmapFrames(std::move(frames), 0, 0);
    const int32_t index = Sprite_Add(sprite);
    RValue global;
    RValue_InitUndefined(&global);
    global.kind = VALUE_STRUCT;
    global.pObj = g_pGlobalObject;
    // With two frames, frm = 3 selects 3 % 2 = 1, the second frame, which tells wrapping apart
    // from falling back to frame 0. neg = -1 has to show no frame at all.
    const struct {
        const char* name;
        double value;
    } globals[] = {{"spr", double(index)}, {"frm", 3}, {"neg", -1}};
    RValue refs[3];
    for (int i = 0; i < 3; ++i) {
        RValue v = testval::Num(globals[i].value);
        Variable_SetValue(g_pGlobalObject, Code_Variable_Lookup(globals[i].name), NO_ARRAY_INDEX, &v);
        refs[i] = CallBuiltin("ref_create", {global, testval::Str(globals[i].name)});
    }
    RValue r = CallBuiltin("dbg_sprite", {refs[0], refs[1], testval::Str("ship")});
    RValue_Release(&r);
    r = CallBuiltin("dbg_sprite", {refs[0], refs[2]});
    RValue_Release(&r);
    r = CallBuiltin("dbg_sprite", {testval::Num(index), refs[1]});  // not a reference: nothing added
    RValue_Release(&r);
    ASSERT_EQ(DebugView_List().size(), 1u);
    // Three calls, two controls: the one given a plain sprite number added none. The one with the
    // negative frame still counts, as it is refused when drawn and not when added.
    EXPECT_EQ(DebugView_List()[0]->sections[0]->controls.size(), 2u);
    ShowOverlay(true);
    Step(3);
    // A frame lies either on a texture page, reached through its entry, or in a texture of its
    // own; both cases end at the native texture that the draw commands carry.
    auto native = [&](int32_t frame) {
        const SpriteFrameTexture t = sprite->GetTPE(frame);
        return GR_Texture_GetNative(t.entry ? t.entry->texturePage : t.textureId);
    };
    GRTexture* frame0 = native(0);
    GRTexture* frame1 = native(1);
    ASSERT_NE(frame0, nullptr);
    // If both frames shared one texture, the counts below could not tell which of them was drawn.
    ASSERT_NE(frame1, frame0);
    EXPECT_EQ(CommandsWithTexture(frame1), 1);
    // Also covers the negative index: had it been clamped to 0, frame 0 would show up here.
    EXPECT_EQ(CommandsWithTexture(frame0), 0);
}

// Every kind of control drawn in an open overlay, one of them on a destroyed instance.
TEST_F(ViewsDrawTest, EveryControlDrawsWithLiveAndDeadReferences)
{
    RValue inst = CallBuiltin("instance_create_depth", {testval::Num(0), testval::Num(0), testval::Num(0), testval::Num(0)});
    RValue dead = CallBuiltin("ref_create", {inst, testval::Str("hp")});
    RValue global;
    RValue_InitUndefined(&global);
    global.kind = VALUE_STRUCT;
    global.pObj = g_pGlobalObject;
    // This test gives level no value, so here "live" means that the owner exists, not that there
    // is a value to read.
    RValue live = CallBuiltin("ref_create", {global, testval::Str("level")});
    const int32_t d = static_cast<int32_t>(dead.bits & 0xffffffffu), l = static_cast<int32_t>(live.bits & 0xffffffffu);
    RValue none = CallBuiltin("instance_destroy", {inst});
    RValue_Release(&none);
    // Both references get the same set of controls, so each kind has to cope with a read that
    // fails as well as with a living owner.
    for (int32_t ref : {d, l}) {
        DebugView_AddSlider("slider", ref, 0, 10);
        DebugView_AddSliderInt("int", ref, 0, 10);
        DebugView_AddCheckBox(nullptr, ref);
        DebugView_AddColour(nullptr, ref);
        DebugView_AddDropDown(nullptr, ref, "A,B:5,C");
        DebugView_AddSameLine();
        DebugView_AddTextInput(nullptr, ref);
        DebugView_AddText(nullptr, ref);
        DebugView_AddWatch(nullptr, ref);
        DebugView_AddButton("run", ref, 150, 25);
    }
    // With -1 in place of a handle the text stands alone, with no reference behind it.
    DebugView_AddText("static", -1);
    ShowOverlay(true);
    // Getting through these frames is the main check; the vertex count below confirms that the
    // overlay really drew something.
    Step(8);
    EXPECT_EQ(DebugView_WatchText(Ref_Get(d)), "Unable to evaluate");
    EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0);
}

}  // namespace
