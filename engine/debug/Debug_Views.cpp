#include "debug/Debug_Views.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <json-c/json.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/Function_Script.h"
#include "core/GC.h"
#include "core/Script.h"
#include "core/VM_Trunc.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"
#include "data/TexturePages.h"
#include "debug/Debug_Log.h"
#include "debug/Debug_OverlayFlags.h"
#include "debug/Debug_Refs.h"
#include "library/Function_String.h"
#include "library/Json.h"
#include "platform/Console.h"
#include "render/Graphics_TextureTable.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

constexpr uint32_t kViewsOpen = DEBUG_OVERLAY_OPEN | DEBUG_OVERLAY_VIEWS;
int32_t s_ControlIds = 0;
int32_t s_ButtonFunctions = 0;  // global variables made to hold button functions
std::vector<DBGView*> s_Views;
// Drawing runs game code (a watched struct's toString), which may add or
// delete views and sections: the loops walk copies, and what is deleted
// meanwhile is freed once the drawing is over.
int32_t s_Drawing = 0;
std::vector<DBGControl*> s_Retired;

void Views_Free(DBGControl* c)
{
    if (s_Drawing > 0) s_Retired.push_back(c);
    else delete c;
}

// While it lives, what game code deletes is kept until its end (also when a
// script error leaves the scope): the drawing, and a section's copy and paste.
struct ViewsDeferral {
    ViewsDeferral() { ++s_Drawing; }
    ~ViewsDeferral()
    {
        if (--s_Drawing > 0) return;
        std::vector<DBGControl*> retired;
        retired.swap(s_Retired);
        for (DBGControl* c : retired) delete c;
    }
    ViewsDeferral(const ViewsDeferral&) = delete;
    ViewsDeferral& operator=(const ViewsDeferral&) = delete;
};

// The id the sections of the view being drawn make their column sets under.
// The widget library keeps the state of every column set it meets (and the
// room its drawing took) for as long as the window lives: made under each
// control's id, a view deleted and made again under its name brought new
// sets each time, and every frame searched them all.
ImGuiID s_ViewColumnsId = 0;

void Views_Columns(int count)
{
    ImGui::PushOverrideID(s_ViewColumnsId);
    ImGui::Columns(count, nullptr, true);
    ImGui::PopID();
}

template <typename T>
bool Views_Holds(const std::vector<T*>& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// An engine array holding copies of the values, a root of the collector
// until Views_Unkeep: the arrays and structs that only the views hold (a
// drop-down's values, a queued call) are not collected meanwhile. Null when
// the array cannot be made.
ZBObjectBase* Views_Keep(const RValue* values, size_t count)
{
    RValue holder;
    RefArray* array = RValue_InitArray(&holder);
    ZBObjectBase* kept = nullptr;
    if (Array_Resize(array, static_cast<int32_t>(count))) {
        kept = reinterpret_cast<ZBObjectBase*>(array->thing);
        GC_PushContainer(kept);
        for (size_t i = 0; i < count; ++i) RValue_CopyConstruct(&array->items[i], &values[i]);
        GC_PopContainers(1);
        GC_AddRoot(kept);
    }
    RValue_Release(&holder);
    return kept;
}

void Views_Unkeep(ZBObjectBase* kept) { GC_RemoveRoot(kept); }

struct ButtonAction {
    RValue callable;
    RValue argument;
    ZBObjectBase* kept = nullptr;  // both, until the call has run
};
std::vector<ButtonAction> s_ButtonActions;

// A read through the reference into a fresh value; undefined when it fails.
// A read the variable refuses (an element of a variable that holds no array)
// raises a script error while the overlay draws: it is a read that failed,
// and the game goes on.
struct RefValue {
    RValue value;
    bool ok = false;
    explicit RefValue(const DebugRef* ref)
    {
        RValue_InitUndefined(&value);
        try {
            ok = ref && ref->Get(&value);
        } catch (const ZBTXSException&) {
            RValue_Release(&value);
            RValue_InitUndefined(&value);
        }
    }
    ~RefValue() { RValue_Release(&value); }
    // The value as a number or an int32: false when the read failed or the
    // value has no such form (the widget is then drawn as for a failed read).
    bool Number(double* out) const { return ok && Ref_ValueNumber(&value, out); }
    bool Int32(int32_t* out) const { return ok && Ref_ValueInt32(&value, out); }
    // The value as text: false when the read failed or the value's own
    // conversion to text raised a script error (a struct's toString).
    bool Text(std::string* out) const
    {
        if (!ok) return false;
        try {
            *out = String_ValueText(&value);
            return true;
        } catch (const ZBTXSException&) {
            return false;
        }
    }
    RefValue(const RefValue&) = delete;
    RefValue& operator=(const RefValue&) = delete;
};

// Writes through the reference. A write the variable refuses (a read-only
// built-in, a text where a built-in takes a number) raises a script error
// while the overlay draws: it is printed, and the game goes on.
void Views_Write(const DebugRef* ref, RValue* value)
{
    try {
        ref->Set(value);
    } catch (const ZBTXSException& e) {
        ErrorConsole_Output("%s\n", DebugConsole_ExceptionText(e).c_str());
    }
}

void Views_WriteNumber(const DebugRef* ref, double number)
{
    RValue v;
    RValue_InitReal(&v, number);
    Views_Write(ref, &v);
    RValue_Release(&v);
}

// The callable id a button's value names, or -1.
int32_t Views_CallableId(const RValue* value)
{
    int32_t id = -1;
    const uint32_t kind = KindOf(value);
    if (kind == VALUE_STRUCT) id = Callable_IdOfMethod(value);
    else if (kind == VALUE_REF && static_cast<uint32_t>(value->bits >> 32) == REFTYPE_SCRIPT)
        id = FUNCTION_ID_SCRIPT_BASE + static_cast<int32_t>(value->bits & 0xffffffffu);
    else if (kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64) id = VM_Trunc32(RValue_AsReal(value));
    if (id < 0) return -1;
    if (id < FUNCTION_ID_SCRIPT_BASE) return id < g_BuiltinFunctionCount ? id : -1;
    return Script_Exists(id - FUNCTION_ID_SCRIPT_BASE) || Script_Exists(id) ? id : -1;
}

void Views_CallRow(int32_t row, RValue& result, int32_t argc, RValue* args)
{
    CInstance* global = reinterpret_cast<CInstance*>(g_pGlobalObject);
    Callable_Run(row, global, global, result, argc, args);
}

// A section's copy and paste of one reference's value, under its name. A
// value whose conversion raises a script error (a struct's getter) is a read
// that failed: it is left out, and the game goes on. So is one whose text no
// string can hold, before any of its JSON is built.
void Views_CopyRef(const DebugRef* ref, json_object* object)
{
    RefValue v(ref);
    if (!v.ok) return;
    if (JSON_TextTooLong(&v.value, true)) {
        ErrorConsole_Output("Copy: the value of %s would be longer than a string can hold\n", ref->name.c_str());
        return;
    }
    json_object* json = nullptr;
    try {
        json = RValue_ToJSON(&v.value);
    } catch (const ZBTXSException&) {
        return;
    }
    json_object_object_add(object, ref->name.c_str(), json);
}

void Views_PasteRef(const DebugRef* ref, const char* key, json_object* value)
{
    if (ref->name != key) return;
    RValue v;
    RValue_InitUndefined(&v);
    RValue_FromJSON(&v, value);
    Views_Write(ref, &v);
    RValue_Release(&v);
}

// Controls drawn as a label in the first column and a widget in the second.
struct LabelledControl : DBGControl {
    DebugRef* ref = nullptr;
    void Draw() final
    {
        ImGui::TextUnformatted(label.c_str());
        ImGui::NextColumn();
        char id[64];
        snprintf(id, sizeof id, "##%p", static_cast<void*>(this));
        DrawWidget(id);
        ImGui::NextColumn();
    }
    virtual void DrawWidget(const char* id) = 0;
    void CopyTo(json_object* object) const override { Views_CopyRef(ref, object); }
    void PasteFrom(const char* key, json_object* value) const override { Views_PasteRef(ref, key, value); }
};

struct DBGCheckBox final : LabelledControl {
    void DrawWidget(const char* id) override
    {
        RefValue v(ref);
        double d = 0;
        const bool ok = v.Number(&d);
        bool state = ok && d > 0.5;
        ImGui::BeginDisabled(!ok);
        if (ImGui::Checkbox(id, &state)) {
            RValue b;
            RValue_InitBool(&b, state ? 1 : 0);
            Views_Write(ref, &b);
        }
        ImGui::EndDisabled();
    }
};

// A colour component (0 to 1) as its byte. The editor's fields take any
// number typed into them (a ctrl+click opens one): a component typed below 0
// or past 255 is held at the end of the range.
uint32_t Views_ColourByte(float component)
{
    const float v = component * 255;
    return !(v > 0) ? 0 : v >= 255 ? 255 : static_cast<uint32_t>(v);
}

struct DBGColour final : LabelledControl {
    void DrawWidget(const char* id) override
    {
        RefValue v(ref);
        double d = 0;
        const bool ok = v.Number(&d);
        // The colour is the number's low 32 bits (alpha in the top byte); a
        // number with no such bits (NaN, an infinity, beyond 64 bits) gives 0.
        const uint32_t c = ok ? static_cast<uint32_t>(VM_Trunc64(d)) : 0xffffffffu;
        float rgba[4] = {static_cast<float>(c & 255) / 255, static_cast<float>((c >> 8) & 255) / 255,
                         static_cast<float>((c >> 16) & 255) / 255, static_cast<float>(c >> 24) / 255};
        ImGui::BeginDisabled(!ok);
        if (ImGui::ColorEdit3(id, rgba)) {
            const uint32_t out = Views_ColourByte(rgba[0]) | Views_ColourByte(rgba[1]) << 8 |
                                 Views_ColourByte(rgba[2]) << 16 | Views_ColourByte(rgba[3]) << 24;
            Views_WriteNumber(ref, out);
        }
        ImGui::EndDisabled();
    }
};

struct DBGDropDown final : LabelledControl {
    std::vector<std::string> names;
    std::vector<int64_t> integers;  // the specifier form
    std::vector<RValue> values;     // the array form
    ZBObjectBase* kept = nullptr;  // the values, for the collector (Views_Keep)
    ~DBGDropDown() override
    {
        for (RValue& v : values) RValue_Release(&v);
        Views_Unkeep(kept);
    }
    void DrawWidget(const char* id) override
    {
        RefValue v(ref);
        double number = 0;
        const bool ok = integers.empty() ? v.ok : v.Number(&number);
        int32_t index = ok ? DebugView_DropDownIndex(this, &v.value) : 0;
        std::vector<const char*> items;
        for (const std::string& n : names) items.push_back(n.c_str());
        ImGui::BeginDisabled(!ok);
        if (ImGui::Combo(id, &index, items.data(), static_cast<int>(items.size()), 4)) {
            if (!integers.empty()) {
                Views_WriteNumber(ref, static_cast<double>(integers[index]));
            } else {
                RValue copy;
                RValue_CopyConstruct(&copy, &values[index]);
                Views_Write(ref, &copy);
                RValue_Release(&copy);
            }
        }
        ImGui::EndDisabled();
    }
};

// The library's sliders refuse limits beyond half their type's range (the
// range of a slider made without one is the whole double range): the limits
// drawn are held inside it, a NaN taken as 0.
float Views_SliderFloatLimit(double v)
{
    constexpr double kHalf = FLT_MAX / 2.0;
    return std::isnan(v) ? 0.0f : static_cast<float>(std::clamp(v, -kHalf, kHalf));
}

int32_t Views_SliderIntLimit(double v)
{
    constexpr double kLow = INT32_MIN / 2, kHigh = INT32_MAX / 2;
    return std::isnan(v) ? 0 : static_cast<int32_t>(std::clamp(v, kLow, kHigh));
}

struct DBGSlider : LabelledControl {
    double minimum = 0, maximum = 1;
    void DrawWidget(const char* id) override
    {
        RefValue r(ref);
        double d = 0;
        const bool ok = r.Number(&d);
        float v = ok ? static_cast<float>(d) : 0.0f;
        ImGui::BeginDisabled(!ok);
        if (ImGui::SliderFloat(id, &v, Views_SliderFloatLimit(minimum), Views_SliderFloatLimit(maximum), "%.3f"))
            Views_WriteNumber(ref, v);
        ImGui::EndDisabled();
    }
};

struct DBGSliderInt final : DBGSlider {
    void DrawWidget(const char* id) override
    {
        RefValue r(ref);
        int32_t v = 0;
        const bool ok = r.Int32(&v);
        ImGui::BeginDisabled(!ok);
        if (ImGui::SliderInt(id, &v, Views_SliderIntLimit(minimum), Views_SliderIntLimit(maximum), "%d"))
            Views_WriteNumber(ref, v);
        ImGui::EndDisabled();
    }
};

// The widget library's form of a field's text: UTF-8 of 16-bit characters.
// It decodes anything else its own way (a bad byte takes the bytes after it
// into one replacement character) while counting the text's bytes as given,
// and an edit then wrote the text cut short by the difference: the typed
// characters lost and a character cut in two. Here a character past 16 bits
// becomes one replacement character, as the library shows it, and so does
// each byte that starts no character; the text is cut on a character's
// boundary within the field's 1,023 bytes.
std::string Views_FieldText(const std::string& text)
{
    constexpr size_t kFieldBytes = 1023;
    static const std::string kReplacement = "\xef\xbf\xbd";
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<uint8_t>(text[i]);
        size_t n = lead < 0x80                    ? 1
                   : lead >= 0xC2 && lead <= 0xDF ? 2
                   : lead >= 0xE0 && lead <= 0xEF ? 3
                   : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                  : 0;
        for (size_t k = 1; k < n; ++k) {
            if (i + k >= text.size() || (static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) n = 0;
        }
        if (n >= 3) {
            // Overlong forms, surrogates and code points past U+10FFFF.
            const auto second = static_cast<uint8_t>(text[i + 1]);
            if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
                (lead == 0xF4 && second > 0x8F))
                n = 0;
        }
        const std::string piece = n == 0 || n == 4 ? kReplacement : text.substr(i, n);
        if (out.size() + piece.size() > kFieldBytes) break;
        out += piece;
        i += n ? n : 1;
    }
    return out;
}

struct DBGTextInput final : LabelledControl {
    char buffer[1024] = {};
    // The field's text when it was taken up or last written. While a field is
    // active the widget library puts its own encoding of the text back into
    // the buffer and reports it as a change each frame: a byte that is no
    // UTF-8 or a character it cannot hold becomes a replacement character, a
    // cut at the buffer's end is cut again. Only the user's edits, which
    // change that text, are written.
    std::string held;
    void DrawWidget(const char* id) override
    {
        RefValue r(ref);
        std::string text;
        bool ok = r.ok;
        if (ok && KindOf(&r.value) == VALUE_STRING) text = RValue_GetText(&r.value);  // edited whole
        else ok = r.Text(&text);
        if (!ok) text = "0";
        snprintf(buffer, sizeof buffer, "%s", Views_FieldText(text).c_str());
        ImGui::BeginDisabled(!ok);
        const bool changed = ImGui::InputText(id, buffer, 1023, 0);
        if (ImGui::IsItemActivated()) {
            held = buffer;
        } else if (changed && held != buffer) {
            held = buffer;
            RValue s;
            RValue_InitString(&s, buffer);
            Views_Write(ref, &s);
            RValue_Release(&s);
        }
        ImGui::EndDisabled();
    }
};

struct DBGWatch final : LabelledControl {
    void DrawWidget(const char*) override
    {
        ImGui::TextUnformatted(DebugView_ShownText(DebugView_WatchText(ref)).c_str());
    }
    void CopyTo(json_object*) const override {}
    void PasteFrom(const char*, json_object*) const override {}
};

struct DBGText final : DBGControl {
    DebugRef* ref = nullptr;
    void Draw() override
    {
        ImGui::TextUnformatted(ref ? DebugView_ShownText(DebugView_WatchText(ref)).c_str() : label.c_str());
    }
};

// A sprite's frame shown as an image beside its label: the sprite (the
// control's reference) and the frame read through two references. A negative
// frame, a missing sprite or a failed read shows nothing (the widget disabled).
struct DBGSprite final : LabelledControl {
    DebugRef* image = nullptr;
    void DrawWidget(const char* id) override;
    void CopyTo(json_object* object) const override
    {
        Views_CopyRef(ref, object);
        Views_CopyRef(image, object);
    }
    void PasteFrom(const char* key, json_object* value) const override
    {
        Views_PasteRef(ref, key, value);
        Views_PasteRef(image, key, value);
    }
};

void DBGSprite::DrawWidget(const char*)
{
    RefValue s(ref), f(image);
    int32_t index = -1, wanted = -1;
    CSprite* sp = s.Int32(&index) && f.Int32(&wanted) ? Sprite_Data(index) : nullptr;
    if (!sp || sp->m_frameCount < 1 || wanted < 0) {
        ImGui::BeginDisabled(true);
        ImGui::TextUnformatted("");
        ImGui::EndDisabled();
        return;
    }
    const int32_t frame = wanted % sp->m_frameCount;
    ImGui::Text("%s - frame %d/%d", sp->m_name ? sp->m_name : "", frame, sp->m_frameCount);
    const SpriteFrameTexture t = sp->GetTPE(frame);
    // The frame's place on its texture: a page entry's rectangle, or a whole texture of its own.
    int32_t texture = t.textureId;
    float left = 0, top = 0, tx = 0, ty = 0, w = static_cast<float>(sp->m_width), h = static_cast<float>(sp->m_height);
    float sw = w, sh = h;  // the rectangle's size on the texture
    if (t.entry) {
        texture = t.entry->texturePage;
        left = t.entry->sourceX;
        top = t.entry->sourceY;
        sw = t.entry->sourceWidth;
        sh = t.entry->sourceHeight;
        tx = t.entry->targetX;
        ty = t.entry->targetY;
        w = t.entry->targetWidth;
        h = t.entry->targetHeight;
    }
    const CTexture* page = texture >= 0 ? GR_Texture_Get(texture) : nullptr;
    GRTexture* native = page ? GR_Texture_GetNative(texture) : nullptr;
    const ImVec2 origin = ImGui::GetCursorPos();
    if (native) {
        // Texture coordinates are the rectangle's pixels times the texture's texel size.
        const float du = page->texelWidth, dv = page->texelHeight;
        ImGui::SetCursorPos(ImVec2(origin.x + tx, origin.y + ty));
        ImGui::Image(native, ImVec2(w, h), ImVec2(left * du, top * dv), ImVec2((left + sw) * du, (top + sh) * dv));
    }
    ImGui::SetCursorPos(ImVec2(origin.x + static_cast<float>(sp->m_width), origin.y + static_cast<float>(sp->m_height)));
    ImGui::Dummy(ImVec2(0, 0));
}

struct DBGSameLine final : DBGControl {
    void Draw() override { ImGui::SameLine(0, -1); }
};

struct DBGButton final : DBGControl {
    DebugRef* ref = nullptr;
    int32_t width = 150, height = 25;
    void Draw() override
    {
        RefValue v(ref);
        const bool callable = v.ok && Views_CallableId(&v.value) >= 0;
        ImGui::BeginDisabled(!callable);
        if (ImGui::Button(label.c_str(), ImVec2(static_cast<float>(width), static_cast<float>(height))) && callable)
            DebugButton_QueueAction(&v.value, nullptr);
        ImGui::EndDisabled();
    }
};

DBGView* Views_DefaultView()
{
    if (s_Views.empty()) DebugView_Create("Default", true, -1, -1, 500, 400);
    return s_Views.back();
}

template <typename Control>
Control* Views_Add(Control* c)
{
    DBGView* view = Views_DefaultView();
    if (view->sections.empty()) {
        auto* section = new DBGSection();
        section->label = "Default";
        view->sections.push_back(section);
    }
    view->sections.back()->controls.push_back(c);
    DebugOverlayFlags |= kViewsOpen;
    return c;
}

// A labelled control on a reference; null (nothing added) for a handle outside the table.
template <typename Control>
Control* Views_AddLabelled(const char* label, int32_t ref)
{
    DebugRef* r = Ref_Get(ref);
    if (!r) return nullptr;
    auto* c = new Control();
    c->ref = r;
    c->label = DebugView_ShownText(label ? label : r->name);
    return Views_Add(c);
}

}  // namespace

DBGControl::DBGControl() : id(s_ControlIds++) {}

// The widget library makes room for four vertices per byte of a line it
// draws, however little of the line shows, and keeps that room: a value or
// label of one line of some million bytes held hundreds of megabytes, and one
// of some hundred million overflowed the library's counts and crashed it.
// Each line the overlay shows is cut there; no window shows more of it.
constexpr size_t kViewShownLineBytes = 4096;

std::string DebugView_ShownText(std::string text)
{
    size_t write = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t keep = end - start;
        if (keep > kViewShownLineBytes) {
            keep = kViewShownLineBytes;
            // Back to the start of the character cut (at most three bytes: a
            // longer run of continuation bytes is no character).
            for (int32_t k = 0; k < 3 && (static_cast<uint8_t>(text[start + keep]) & 0xC0) == 0x80; ++k) --keep;
        }
        if (write != start) std::memmove(&text[write], &text[start], keep);
        write += keep;
        if (end < text.size()) text[write++] = '\n';
        start = end + 1;
    }
    text.resize(write);
    return text;
}

DBGSection::~DBGSection()
{
    for (DBGControl* c : controls) delete c;
}

DBGView::~DBGView()
{
    for (DBGSection* s : sections) delete s;
}

void DBGView::Draw()
{
    // A hidden view begins no window: its placement, given to the library
    // for the next window, would be taken by the next view drawn instead.
    if (!visible) return;
    if (x != -1 || y != -1)
        ImGui::SetNextWindowPos(ImVec2(static_cast<float>(x), static_cast<float>(y)), ImGuiCond_Once, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width), static_cast<float>(height)), ImGuiCond_Once);
    ImGui::SetNextWindowCollapsed(collapsed, ImGuiCond_Always);
    // The library refuses a window without a name: a view named "" goes by its id.
    const std::string window = label.empty() ? "##DebugView" + std::to_string(id) : label;
    if (ImGui::Begin(window.c_str(), &visible, 0)) {
        ImGui::BeginChild("##Sections", ImVec2(0, 0), false);
        s_ViewColumnsId = ImGui::GetID("##Columns");
        const std::vector<DBGSection*> drawn = sections;
        for (DBGSection* s : drawn) {
            if (!Views_Holds(sections, s)) continue;  // deleted while an earlier one drew
            ImGui::PushID(s->id);
            s->Draw();
            ImGui::PopID();
        }
        ImGui::EndChild();
    }
    collapsed = ImGui::IsWindowCollapsed();
    ImGui::End();
}

void DBGSection::Draw()
{
    const bool open = ImGui::CollapsingHeader(label.c_str(), ImGuiTreeNodeFlags_DefaultOpen | ImGuiTreeNodeFlags_AllowItemOverlap);
    const float right = ImGui::GetWindowContentRegionMax().x;
    ImGui::SameLine(right - 122);
    if (ImGui::Button("Copy##foo", ImVec2(60, 20))) {
        RValue r, text;
        RValue_InitUndefined(&r);
        RValue_InitString(&text, CopyText().c_str());
        int32_t row = -1;
        if (Function_Find("clipboard_set_text", &row)) Views_CallRow(row, r, 1, &text);
        RValue_Release(&text);
        RValue_Release(&r);
    }
    ImGui::SameLine(right - 60);
    if (ImGui::Button("Paste##foo", ImVec2(60, 20))) {
        int32_t row = -1;
        RValue r;
        RValue_InitUndefined(&r);
        if (Function_Find("clipboard_get_text", &row)) Views_CallRow(row, r, 0, nullptr);
        if (KindOf(&r) == VALUE_STRING) PasteText(RValue_GetText(&r));
        RValue_Release(&r);
    }
    if (!open) return;
    int32_t current = columns;
    const std::vector<DBGControl*> drawn = controls;
    for (DBGControl* c : drawn) {
        ImGui::PushID(c->id);
        if ((columns & (current ^ c->fullWidth)) != 0) {
            Views_Columns((c->fullWidth & columns) ? 1 : 2);
            current = c->fullWidth;
        }
        c->Draw();
        ImGui::PopID();
    }
    Views_Columns(1);
}

// A value's JSON and its store run game code (a struct's accessors), which
// may add controls to this section or delete it: the controls it had when
// the walk began are walked, none of them freed meanwhile.
std::string DBGSection::CopyText() const
{
    ViewsDeferral defer;
    const std::vector<DBGControl*> walked = controls;
    json_object* object = json_object_new_object();
    for (const DBGControl* c : walked) c->CopyTo(object);
    std::string text = json_object_to_json_string_ext(object, JSON_C_TO_STRING_PRETTY);
    json_object_put(object);
    return text;
}

void DBGSection::PasteText(const char* text) const
{
    ViewsDeferral defer;
    const std::vector<DBGControl*> walked = controls;
    // Read as the engine reads JSON: as deep as Copy writes, and integers
    // past the 64-bit range kept as the numbers they are.
    json_object* parsed = JSON_Parse(text);
    if (parsed && json_object_is_type(parsed, json_type_object)) {
        json_object_object_foreach(parsed, key, value)
        {
            for (const DBGControl* c : walked) c->PasteFrom(key, value);
        }
    }
    if (parsed) json_object_put(parsed);
}

DBGView* DebugView_Create(const char* name, bool visible, int32_t x, int32_t y, int32_t width, int32_t height)
{
    auto* v = new DBGView();
    v->label = DebugView_ShownText(name ? name : "");
    v->visible = visible;
    v->x = x;
    v->y = y;
    v->width = width;
    v->height = height;
    s_Views.push_back(v);
    DebugOverlayFlags |= kViewsOpen;
    return v;
}

DBGSection* DebugView_AddSection(const char* name)
{
    auto* s = new DBGSection();
    s->label = DebugView_ShownText(name ? name : "");
    Views_DefaultView()->sections.push_back(s);
    DebugOverlayFlags |= kViewsOpen;
    return s;
}

bool DebugView_Delete(DBGView* view)
{
    auto at = std::find(s_Views.begin(), s_Views.end(), view);
    if (at == s_Views.end()) return false;
    s_Views.erase(at);
    Views_Free(view);
    return true;
}

bool DebugView_DeleteSection(DBGSection* section)
{
    for (DBGView* v : s_Views) {
        auto at = std::find(v->sections.begin(), v->sections.end(), section);
        if (at == v->sections.end()) continue;
        v->sections.erase(at);
        Views_Free(section);
        return true;
    }
    return false;
}

const std::vector<DBGView*>& DebugView_List() { return s_Views; }

void DebugView_DrawAll()
{
    ViewsDeferral scope;
    const std::vector<DBGView*> drawn = s_Views;
    for (DBGView* v : drawn)
        if (Views_Holds(s_Views, v)) v->Draw();
}

DBGControl* DebugView_AddButton(const char* label, int32_t ref, int32_t width, int32_t height)
{
    DebugRef* r = Ref_Get(ref);
    if (!r) return nullptr;
    auto* b = new DBGButton();
    b->ref = r;
    b->label = DebugView_ShownText(label ? label : r->name);
    b->width = width;
    b->height = height;
    b->fullWidth = 1;
    return Views_Add(b);
}

DBGControl* DebugView_AddCheckBox(const char* label, int32_t ref) { return Views_AddLabelled<DBGCheckBox>(label, ref); }
DBGControl* DebugView_AddColour(const char* label, int32_t ref) { return Views_AddLabelled<DBGColour>(label, ref); }
DBGControl* DebugView_AddTextInput(const char* label, int32_t ref) { return Views_AddLabelled<DBGTextInput>(label, ref); }
DBGControl* DebugView_AddWatch(const char* label, int32_t ref) { return Views_AddLabelled<DBGWatch>(label, ref); }

DBGControl* DebugView_AddSprite(const char* label, int32_t spriteRef, int32_t imageRef)
{
    DebugRef* s = Ref_Get(spriteRef);
    DebugRef* i = Ref_Get(imageRef);
    if (!s || !i) return nullptr;
    auto* c = new DBGSprite();
    c->ref = s;
    c->image = i;
    c->label = DebugView_ShownText(label ? label : s->name);
    return Views_Add(c);
}

DBGControl* DebugView_AddDropDown(const char* label, int32_t ref, const char* specifier)
{
    DBGDropDown* d = Views_AddLabelled<DBGDropDown>(label, ref);
    if (!d) return nullptr;
    int64_t counter = 0;
    const std::string text = specifier ? specifier : "";
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t colon = piece.find(':');
        if (colon != std::string::npos) {
            counter = strtoll(piece.c_str() + colon + 1, nullptr, 10);
            piece.resize(colon);
        }
        d->names.push_back(DebugView_ShownText(piece));
        d->integers.push_back(counter);
        if (counter < INT64_MAX) ++counter;  // a number read at the top of the range stays there
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return d;
}

DBGControl* DebugView_AddDropDownArray(const char* label, int32_t ref, const std::vector<std::string>& names,
                                       const std::vector<RValue>& values)
{
    // Every entry needs a name: fewer names than values is refused.
    if (names.size() < values.size() || values.empty()) return nullptr;
    DBGDropDown* d = Views_AddLabelled<DBGDropDown>(label, ref);
    if (!d) return nullptr;
    for (size_t i = 0; i < values.size(); ++i) d->names.push_back(DebugView_ShownText(names[i]));
    for (const RValue& v : values) {
        RValue copy;
        RValue_CopyConstruct(&copy, &v);
        d->values.push_back(copy);
    }
    d->kept = Views_Keep(values.data(), values.size());
    return d;
}

DBGControl* DebugView_AddSameLine()
{
    auto* s = new DBGSameLine();
    s->fullWidth = 1;
    return Views_Add(s);
}

DBGControl* DebugView_AddSlider(const char* label, int32_t ref, double minimum, double maximum)
{
    DBGSlider* s = Views_AddLabelled<DBGSlider>(label, ref);
    if (s) {
        s->minimum = minimum;
        s->maximum = maximum;
    }
    return s;
}

DBGControl* DebugView_AddSliderInt(const char* label, int32_t ref, int32_t minimum, int32_t maximum)
{
    DBGSliderInt* s = Views_AddLabelled<DBGSliderInt>(label, ref);
    if (s) {
        s->minimum = minimum;
        s->maximum = maximum;
    }
    return s;
}

DBGControl* DebugView_AddText(const char* label, int32_t ref)
{
    auto* t = new DBGText();
    t->ref = Ref_Get(ref);
    t->label = DebugView_ShownText(label ? label : (t->ref ? t->ref->name : ""));
    t->fullWidth = 1;
    return Views_Add(t);
}

void DebugView_Reset()
{
    for (DBGView* v : s_Views) Views_Free(v);
    s_Views.clear();
    for (ButtonAction& a : s_ButtonActions) {
        RValue_Release(&a.callable);
        RValue_Release(&a.argument);
        Views_Unkeep(a.kept);
    }
    s_ButtonActions.clear();
    s_ButtonFunctions = 0;
}

int32_t DebugView_TakeButtonFunctionNumber() { return s_ButtonFunctions++; }

int32_t DebugView_DropDownIndex(const DBGControl* control, const RValue* value)
{
    const auto* d = static_cast<const DBGDropDown*>(control);
    if (!d->integers.empty()) {
        double v = 0;
        if (!Ref_ValueNumber(value, &v)) return 0;
        for (size_t i = 0; i < d->integers.size(); ++i) {
            if (static_cast<double>(d->integers[i]) == v) return static_cast<int32_t>(i);
        }
        return 0;
    }
    for (size_t i = 0; i < d->values.size(); ++i) {
        if (RValue_Compare(&d->values[i], value, g_CompareEpsilon, false) == 0) return static_cast<int32_t>(i);
    }
    return 0;
}

std::string DebugView_WatchText(const DebugRef* ref)
{
    RefValue v(ref);
    std::string text;
    return v.Text(&text) ? text : "Unable to evaluate";
}

void DebugButton_QueueAction(const RValue* callable, const char* json)
{
    ButtonAction a;
    RValue_CopyConstruct(&a.callable, callable);
    RValue_InitReal(&a.argument, 0);
    if (json) {
        RValue_Release(&a.argument);
        JSON_TextToRValue(&a.argument, json);
    }
    const RValue both[2] = {a.callable, a.argument};
    a.kept = Views_Keep(both, 2);
    s_ButtonActions.push_back(a);
}

void DebugButton_RunActions()
{
    std::vector<ButtonAction> actions;
    actions.swap(s_ButtonActions);
    CInstance* global = reinterpret_cast<CInstance*>(g_pGlobalObject);
    for (ButtonAction& a : actions) {
        const int32_t id = Views_CallableId(&a.callable);
        RValue result;
        RValue_InitUndefined(&result);
        if (id >= 0 && KindOf(&a.callable) == VALUE_STRUCT) {
            // A method runs on the instance or struct it is bound to, as any call of it does.
            RValue* argument = &a.argument;
            Method_CallValue(global, global, &result, 1, &a.callable, &argument);
        } else if (id >= 0) {
            Callable_Run(id, global, global, result, 1, &a.argument);
        }
        RValue_Release(&result);
        RValue_Release(&a.callable);
        RValue_Release(&a.argument);
        Views_Unkeep(a.kept);
    }
}

int32_t DebugButton_PendingActions() { return static_cast<int32_t>(s_ButtonActions.size()); }
