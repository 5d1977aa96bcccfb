// The live-wallpaper settings: the configuration struct built from the
// game's description, updates and resets applied to it, the configuration
// event, and the two messages that carry the description and the current
// values to the host.
#include <json-c/json.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string>
#include <unordered_map>

#include "core/Array.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "core/Variable_BuiltIn.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"
#include "library/Json.h"
#include "net/Net_Wallpaper.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "platform/Console.h"

namespace {

// {"type": "config", "value": the configuration struct}, rooted while held.
RValue s_holder = {};
bool s_hasHolder = false;
std::string s_definitionText;
std::string s_initialText;
bool s_hostReports = false;

void WallpaperReport(const char* format, ...) __attribute__((format(printf, 1, 2)));
void WallpaperReport(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (s_hostReports) ErrorConsole_Output("%s\n", text);
    else Error_Report("%s", text);
}

const char* TextOf(const RValue* value)
{
    return value && KindOf(value) == VALUE_STRING ? RValue_GetText(value) : nullptr;
}

constexpr uint32_t kMemberFlags = PROP_CONFIGURABLE | PROP_WRITABLE | PROP_ENUMERABLE;

ZBObjectBase* NewStruct(RValue* out)
{
    RValue_InitUndefined(out);
    return RValue_SetNewStruct(out);
}

std::string JsonText(json_object* json)
{
    std::string text = json ? json_object_to_json_string_ext(json, JSON_C_TO_STRING_PLAIN) : "null";
    json_object_put(json);
    return text;
}

std::string ValueText(const RValue* value) { return JsonText(RValue_ToJSON(value)); }

void DropHolder()
{
    if (s_hasHolder && s_holder.pObj) GC_RemoveRoot(s_holder.pObj);
    if (s_hasHolder) RValue_Release(&s_holder);
    s_hasHolder = false;
}

void PerformConfigEvent() { Perform_EventAll(EVENT_OTHER, kWallpaperEventSub); }

// The members of a struct, own ones only, as (name, value) pairs.
template <typename F>
void ForEachMember(ZBObjectBase* object, F&& f)
{
    std::vector<std::pair<int32_t, RValue*>> members;
    for (uint32_t id = 0; object->m_directSlots && id < object->m_directCapacity; ++id)
        members.emplace_back(static_cast<int32_t>(id), &object->m_directSlots[id]);
    if (object->m_slotMap) object->m_slotMap->ForEach([&](int32_t id, RValue* r) { members.emplace_back(id, r); });
    for (auto& [id, value] : members) {
        if (KindOf(value) == VALUE_UNSET) continue;
        const char* name = Code_Variable_GetName(0, id);
        if (name == nullptr) continue;
        if (!f(name, value)) return;
    }
}

bool Get_WallpaperConfig(CInstance*, int32_t, RValue* result)
{
    RValue* config = s_hasHolder ? Wallpaper_Member(s_holder.pObj, "value") : nullptr;
    if (config == nullptr) return false;
    RValue_Assign(result, config);
    return true;
}

}  // namespace

void (*g_pWallpaperConfigEvent)() = PerformConfigEvent;

namespace {

// The event runs the game's own code: what it gets wrong (a bad
// wallpaper_set_config there) is the game's script error, even while a host
// packet is being handled.
void RunConfigEvent()
{
    const bool saved = s_hostReports;
    s_hostReports = false;
    g_pWallpaperConfigEvent();
    s_hostReports = saved;
}

}  // namespace

RValue* Wallpaper_Member(ZBObjectBase* object, const char* name)
{
    // The row a struct keeps the member under: a name of the game's own
    // variables, else a built-in variable's (speed, x), as members are added.
    int32_t id = Code_Variable_Find(name);
    if (id < 0) id = Variable_BuiltIn_Find(name);
    if (id < 0) return nullptr;
    RValue* member = object->OwnSlot(id);
    return member && KindOf(member) != VALUE_UNSET ? member : nullptr;
}

ZBObjectBase* Wallpaper_StructOf(const RValue* value)
{
    return value && KindOf(value) == VALUE_STRUCT && value->pObj && !value->pObj->IsMethod() ? value->pObj : nullptr;
}

WallpaperHostReports::WallpaperHostReports() : saved(s_hostReports) { s_hostReports = true; }
WallpaperHostReports::~WallpaperHostReports() { s_hostReports = saved; }

ZBObjectBase* Wallpaper_Config()
{
    if (!s_hasHolder) return nullptr;
    return Wallpaper_StructOf(Wallpaper_Member(s_holder.pObj, "value"));
}

void Wallpaper_Clear()
{
    DropHolder();
    s_definitionText.clear();
    s_initialText.clear();
}

void Wallpaper_ForgetGame()
{
    // Its place may hold an object of the next game by now (its globals,
    // say): read or released, that one would be taken for the holder.
    RValue_InitUndefined(&s_holder);
    s_hasHolder = false;
    s_definitionText.clear();
    s_initialText.clear();
}

namespace {

// Sections nest at most as deep as the configuration's JSON text can be read
// back by a reset (the reader takes 127 levels, the configuration itself one
// of them); a deeper one (a description that holds itself) is refused, not
// followed.
constexpr int32_t kWallpaperMaxSectionDepth = 126;

constexpr char kTooLongDefinition[] =
    "Error in LiveWallpaper config definition. The JSON text would be longer than a string can hold.";

// What a level of a description was found to hold: sections nested
// `height` levels below it.
struct LevelMeasure {
    int32_t height = 0;
};
// Levels checked, by their array: sections sharing one children array are
// built once each, but the array is looked through once.
using LevelMeasures = std::unordered_map<const RefArray*, LevelMeasure>;

// Builds a level of a description into target, or with no target only
// checks it the same way (the same reports in the same order) and finds how
// deep its sections go.
bool BuildConfigLevel(ZBObjectBase* target, const RValue* entries, int32_t depth, LevelMeasures* measures,
                      LevelMeasure* measure)
{
    if (depth > kWallpaperMaxSectionDepth) {
        WallpaperReport("Error in LiveWallpaper config definition. Sections nested more than %d deep.",
                        kWallpaperMaxSectionDepth);
        return false;
    }
    RefArray* array = KindOf(entries) == VALUE_ARRAY ? entries->pRefArray : nullptr;
    if (measures) {
        // Met before, and not so deep here that its sections go past the limit.
        const auto known = measures->find(array);
        if (known != measures->end() && depth + known->second.height <= kWallpaperMaxSectionDepth) {
            *measure = known->second;
            return true;
        }
    }
    LevelMeasure level;
    for (int32_t i = 0; i < Array_Length(array); ++i) {
        ZBObjectBase* entry = Wallpaper_StructOf(Array_ItemPtr(array, i));
        if (entry == nullptr) {
            WallpaperReport("Error in LiveWallpaper config definition. Array members should be objects.");
            return false;
        }
        const char* type = TextOf(Wallpaper_Member(entry, "type"));
        const char* name = TextOf(Wallpaper_Member(entry, "name"));
        RValue* value = Wallpaper_Member(entry, "value");
        RValue* children = Wallpaper_Member(entry, "children");
        if (type && std::strcmp(type, "section") == 0 && children) {
            if (KindOf(children) != VALUE_ARRAY) {
                WallpaperReport("Error in LiveWallpaper config definition. Expected array in children property in "
                                "section.");
                return false;
            }
            if (target == nullptr) {
                LevelMeasure inner;
                if (!BuildConfigLevel(nullptr, children, depth + 1, measures, &inner)) return false;
                level.height = std::max(level.height, inner.height + 1);
                continue;
            }
            RValue section;
            ZBObjectBase* inner = NewStruct(&section);
            if (!BuildConfigLevel(inner, children, depth + 1, nullptr, nullptr)) {
                RValue_Release(&section);
                return false;
            }
            if (name) target->AddRValue(name, &section, kMemberFlags);
            RValue_Release(&section);
            continue;
        }
        if (name == nullptr || value == nullptr) continue;
        switch (KindOf(value)) {
        case VALUE_NUMBER: case VALUE_BOOL: case VALUE_INT32: case VALUE_INT64:
            if (target) target->AddRValue(name, value, kMemberFlags);
            break;
        case VALUE_STRING:
            if (target) target->AddString(name, RValue_GetText(value) ? RValue_GetText(value) : "", kMemberFlags);
            break;
        default:
            WallpaperReport("Error in LiveWallpaper config definition. Unsupported value of property '%s' of kind '%i'.",
                            name, static_cast<int>(KindOf(value)));
            return false;
        }
    }
    if (measures) {
        (*measures)[array] = level;
        *measure = level;
    }
    return true;
}

}  // namespace

bool Wallpaper_BuildConfig(ZBObjectBase* target, const RValue* entries)
{
    // Checked first, and its text measured (the definition text holds it): a
    // description whose sections share their children at every level would
    // otherwise be built section by section, 2^40 of them for forty levels,
    // before its text is found too long. No report is then left for the
    // build, which cannot unwind half made.
    LevelMeasures measures;
    LevelMeasure measure;
    if (!BuildConfigLevel(nullptr, entries, 0, &measures, &measure)) return false;
    if (JSON_TextTooLong(entries, false)) {
        WallpaperReport("%s", kTooLongDefinition);
        return false;
    }
    return BuildConfigLevel(target, entries, 0, nullptr, nullptr);
}

bool Wallpaper_SetConfig(const RValue* entries)
{
    RValue built;
    ZBObjectBase* config = NewStruct(&built);
    if (!Wallpaper_BuildConfig(config, entries)) {
        RValue_Release(&built);
        return false;
    }
    // The entries were measured before the build; the configuration made of
    // them is refused too before any JSON of it is built, and the previous
    // configuration stays. The report may unwind (a script's try).
    if (JSON_TextTooLong(&built, false)) {
        RValue_Release(&built);
        WallpaperReport("%s", kTooLongDefinition);
        return false;
    }
    Wallpaper_Clear();
    {
        json_object* definition = json_object_new_object();
        json_object_object_add(definition, "type", json_object_new_string("config_definition"));
        json_object_object_add(definition, "value", RValue_ToJSON(entries));
        s_definitionText = JsonText(definition);
    }
    ZBObjectBase* holder = NewStruct(&s_holder);
    s_hasHolder = true;
    GC_AddRoot(holder);
    holder->AddString("type", "config", kMemberFlags);
    holder->AddRValue("value", &built, kMemberFlags);
    s_initialText = ValueText(&built);
    RValue_Release(&built);
    RunConfigEvent();
    Wallpaper_SendDefinition();
    Wallpaper_SendConfig();
    return true;
}

namespace {

// One struct level of an update. A reset (remakeSections) makes a section
// again where the configuration no longer holds one (an update gave it a
// plain value, or a script removed it): otherwise its first values, and every
// member after it, would stay as they were.
bool UpdateLevel(ZBObjectBase* target, ZBObjectBase* update, bool remakeSections)
{
    bool whole = true;
    ForEachMember(update, [&](const char* name, RValue* value) {
        switch (KindOf(value)) {
        case VALUE_NUMBER: target->AddReal(name, value->val, kMemberFlags); return true;
        case VALUE_STRING:
            target->AddString(name, RValue_GetText(value) ? RValue_GetText(value) : "", kMemberFlags);
            return true;
        case VALUE_INT32: {
            RValue v;
            RValue_InitInt32(&v, value->v32);
            target->AddRValue(name, &v, kMemberFlags);
            return true;
        }
        case VALUE_INT64: target->AddInt64(name, value->v64, kMemberFlags); return true;
        case VALUE_BOOL: target->AddBool(name, value->val != 0.0, kMemberFlags); return true;
        case VALUE_STRUCT: {
            ZBObjectBase* inner = Wallpaper_StructOf(Wallpaper_Member(target, name));
            ZBObjectBase* from = Wallpaper_StructOf(value);
            if (inner == nullptr && from != nullptr && remakeSections) {
                RValue section;
                inner = NewStruct(&section);
                target->AddRValue(name, &section, kMemberFlags);
                RValue_Release(&section);
            }
            if (inner == nullptr || from == nullptr || !UpdateLevel(inner, from, remakeSections)) return whole = false;
            return true;
        }
        default:
            WallpaperReport("Error in LiveWallpaper config update. Unsupported value of property '%s' of kind '%i'.",
                            name, static_cast<int>(KindOf(value)));
            return whole = false;
        }
    });
    return whole;
}

bool ParseUpdate(RValue* value, const char* text)
{
    RValue_InitUndefined(value);
    if (JSON_TextToRValue(value, text)) return true;
    WallpaperReport("JSON parse error of LiveWallpaper config update.");
    return false;
}

void ApplyUpdate(const RValue* value, bool reset)
{
    ZBObjectBase* config = Wallpaper_Config();
    if (config == nullptr) return;
    ZBObjectBase* update = Wallpaper_StructOf(value);
    if (update == nullptr) {
        WallpaperReport("Error in LiveWallpaper config update. Expected object as argument.");
        return;
    }
    UpdateLevel(config, update, reset);
    RunConfigEvent();
}

}  // namespace

bool Wallpaper_UpdateValues(ZBObjectBase* target, ZBObjectBase* update) { return UpdateLevel(target, update, false); }

void Wallpaper_ApplyUpdateText(const char* text)
{
    RValue value;
    if (!ParseUpdate(&value, text)) return;
    ApplyUpdate(&value, false);
    RValue_Release(&value);
}

void Wallpaper_ApplyUpdateValue(const RValue* value) { ApplyUpdate(value, false); }

void Wallpaper_Reset()
{
    RValue initial;
    if (!s_initialText.empty() && ParseUpdate(&initial, s_initialText.c_str())) {
        ApplyUpdate(&initial, true);
        RValue_Release(&initial);
    }
    Wallpaper_SendConfig();
}

void Wallpaper_SendConfig()
{
    NetworkManager* link = NetworkManager_Get();
    if (link == nullptr || !s_hasHolder) return;
    // The game may have stored anything in the configuration struct.
    if (JSON_TextTooLong(&s_holder, false)) {
        WallpaperReport("Error in LiveWallpaper config. The JSON text would be longer than a string can hold.");
        return;
    }
    const std::string text = ValueText(&s_holder);
    NetworkManager_Send(link, text.data(), static_cast<int32_t>(text.size()));
}

void Wallpaper_SendDefinition()
{
    NetworkManager* link = NetworkManager_Get();
    if (link == nullptr || s_definitionText.empty()) return;
    NetworkManager_Send(link, s_definitionText.data(), static_cast<int32_t>(s_definitionText.size()));
}

void Wallpaper_RegisterVariables()
{
    static const BuiltinVariableRow kRows[] = {{"wallpaper_config", Get_WallpaperConfig, nullptr}};
    Variable_BuiltIn_Attach(kRows);
}
