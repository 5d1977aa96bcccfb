#include "core/Variable_BuiltIn.h"

#include <cstring>

#include "core/Variable_Global.h"
#include "platform/CHashMap.h"
#include "platform/MemoryManager.h"
#include "sys/os/OsServices.h"

BuiltinVariableEntry g_BuiltinVariables[BUILTIN_VARIABLE_MAX];
int32_t g_BuiltinVariableCount = 0;
int32_t BuiltinGlobalsStart = 0;

namespace {

// Name -> row. The keys point at the rows' own name copies; the traits compare
// the texts, so a name that only shares a built-in's hash is not taken for it.
CHashMap<const char*, int32_t>* s_nameMap = nullptr;

struct RowInit {
    const char* name;
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;
};

constexpr BuiltinVariableGetter kUnsupplied = BuiltIn_GetUndefined;

// Instance variables, in id order. The modules that own the instance state
// supply their getters and setters here.
const RowInit kInstanceRows[] = {
    {"x", kUnsupplied, nullptr}, {"y", kUnsupplied, nullptr}, {"xprevious", kUnsupplied, nullptr},
    {"yprevious", kUnsupplied, nullptr}, {"xstart", kUnsupplied, nullptr}, {"ystart", kUnsupplied, nullptr},
    {"hspeed", kUnsupplied, nullptr}, {"vspeed", kUnsupplied, nullptr}, {"direction", kUnsupplied, nullptr},
    {"speed", kUnsupplied, nullptr}, {"friction", kUnsupplied, nullptr}, {"gravity", kUnsupplied, nullptr},
    {"gravity_direction", kUnsupplied, nullptr}, {"in_collision_tree", kUnsupplied, nullptr},
    {"object_index", kUnsupplied, nullptr}, {"id", kUnsupplied, nullptr}, {"alarm", kUnsupplied, nullptr},
    {"solid", kUnsupplied, nullptr}, {"visible", kUnsupplied, nullptr}, {"managed", kUnsupplied, nullptr},
    {"persistent", kUnsupplied, nullptr}, {"depth", kUnsupplied, nullptr}, {"bbox_left", kUnsupplied, nullptr},
    {"bbox_right", kUnsupplied, nullptr}, {"bbox_top", kUnsupplied, nullptr}, {"bbox_bottom", kUnsupplied, nullptr},
    {"sprite_index", kUnsupplied, nullptr}, {"image_index", kUnsupplied, nullptr},
    {"image_single", kUnsupplied, nullptr}, {"image_number", kUnsupplied, nullptr},
    {"sprite_width", kUnsupplied, nullptr}, {"sprite_height", kUnsupplied, nullptr},
    {"sprite_xoffset", kUnsupplied, nullptr}, {"sprite_yoffset", kUnsupplied, nullptr},
    {"image_xscale", kUnsupplied, nullptr}, {"image_yscale", kUnsupplied, nullptr},
    {"image_angle", kUnsupplied, nullptr}, {"image_alpha", kUnsupplied, nullptr},
    {"image_blend", kUnsupplied, nullptr}, {"image_speed", kUnsupplied, nullptr},
    {"mask_index", kUnsupplied, nullptr}, {"path_index", kUnsupplied, nullptr},
    {"path_position", kUnsupplied, nullptr}, {"path_positionprevious", kUnsupplied, nullptr},
    {"path_speed", kUnsupplied, nullptr}, {"path_scale", kUnsupplied, nullptr},
    {"path_orientation", kUnsupplied, nullptr}, {"path_endaction", kUnsupplied, nullptr},
    {"timeline_index", kUnsupplied, nullptr}, {"timeline_position", kUnsupplied, nullptr},
    {"timeline_speed", kUnsupplied, nullptr}, {"timeline_running", kUnsupplied, nullptr},
    {"timeline_loop", kUnsupplied, nullptr}, {"async_load", kUnsupplied, nullptr},
    {"event_data", kUnsupplied, nullptr}, {"iap_data", kUnsupplied, nullptr},
    {"phy_rotation", kUnsupplied, nullptr}, {"phy_position_x", kUnsupplied, nullptr},
    {"phy_position_y", kUnsupplied, nullptr}, {"phy_angular_velocity", kUnsupplied, nullptr},
    {"phy_linear_velocity_x", kUnsupplied, nullptr}, {"phy_linear_velocity_y", kUnsupplied, nullptr},
    {"phy_speed_x", kUnsupplied, nullptr}, {"phy_speed_y", kUnsupplied, nullptr},
    {"phy_angular_damping", kUnsupplied, nullptr}, {"phy_linear_damping", kUnsupplied, nullptr},
    {"phy_bullet", kUnsupplied, nullptr}, {"phy_fixed_rotation", kUnsupplied, nullptr},
    {"phy_active", kUnsupplied, nullptr}, {"phy_mass", kUnsupplied, nullptr}, {"phy_inertia", kUnsupplied, nullptr},
    {"phy_com_x", kUnsupplied, nullptr}, {"phy_com_y", kUnsupplied, nullptr}, {"phy_speed", kUnsupplied, nullptr},
    {"phy_dynamic", kUnsupplied, nullptr}, {"phy_kinematic", kUnsupplied, nullptr},
    {"phy_sleeping", kUnsupplied, nullptr}, {"phy_position_xprevious", kUnsupplied, nullptr},
    {"phy_position_yprevious", kUnsupplied, nullptr}, {"phy_collision_points", kUnsupplied, nullptr},
    {"phy_collision_x", kUnsupplied, nullptr}, {"phy_collision_y", kUnsupplied, nullptr},
    {"phy_col_normal_x", kUnsupplied, nullptr}, {"phy_col_normal_y", kUnsupplied, nullptr},
    {"display_aa", kUnsupplied, nullptr}, {"delta_time", kUnsupplied, nullptr},
    {"webgl_enabled", kUnsupplied, nullptr}, {"layer", kUnsupplied, nullptr}, {"in_sequence", kUnsupplied, nullptr},
    {"sequence_instance", kUnsupplied, nullptr}, {"drawn_by_sequence", kUnsupplied, nullptr},
};

// Global variables, in id order. The interpreter addresses the argument rows
// by their distance from the first global row, so these lead the list.
const RowInit kGlobalRows[] = {
    {"argument_relative", kUnsupplied, nullptr}, {"argument", kUnsupplied, nullptr},
    {"argument0", kUnsupplied, nullptr}, {"argument1", kUnsupplied, nullptr}, {"argument2", kUnsupplied, nullptr},
    {"argument3", kUnsupplied, nullptr}, {"argument4", kUnsupplied, nullptr}, {"argument5", kUnsupplied, nullptr},
    {"argument6", kUnsupplied, nullptr}, {"argument7", kUnsupplied, nullptr}, {"argument8", kUnsupplied, nullptr},
    {"argument9", kUnsupplied, nullptr}, {"argument10", kUnsupplied, nullptr},
    {"argument11", kUnsupplied, nullptr}, {"argument12", kUnsupplied, nullptr},
    {"argument13", kUnsupplied, nullptr}, {"argument14", kUnsupplied, nullptr},
    {"argument15", kUnsupplied, nullptr}, {"argument_count", kUnsupplied, nullptr},
    {"debug_mode", kUnsupplied, nullptr}, {"pointer_invalid", kUnsupplied, nullptr},
    {"pointer_null", kUnsupplied, nullptr}, {"undefined", kUnsupplied, nullptr}, {"NaN", kUnsupplied, nullptr},
    {"infinity", kUnsupplied, nullptr}, {"room", kUnsupplied, nullptr}, {"room_first", kUnsupplied, nullptr},
    {"room_last", kUnsupplied, nullptr}, {"transition_kind", kUnsupplied, nullptr},
    {"transition_steps", kUnsupplied, nullptr}, {"score", kUnsupplied, nullptr}, {"lives", kUnsupplied, nullptr},
    {"health", kUnsupplied, nullptr}, {"game_id", kUnsupplied, nullptr}, {"game_display_name", kUnsupplied, nullptr},
    {"game_project_name", kUnsupplied, nullptr}, {"game_save_id", kUnsupplied, nullptr},
    {"working_directory", kUnsupplied, nullptr}, {"temp_directory", kUnsupplied, nullptr},
    {"program_directory", kUnsupplied, nullptr}, {"instance_count", kUnsupplied, nullptr},
    {"instance_id", kUnsupplied, nullptr}, {"room_width", kUnsupplied, nullptr},
    {"room_height", kUnsupplied, nullptr}, {"room_caption", kUnsupplied, nullptr},
    {"room_speed", kUnsupplied, nullptr}, {"room_persistent", kUnsupplied, nullptr},
    // background_color/colour and background_showcolor/showcolour share one accessor pair each.
    {"background_color", kUnsupplied, nullptr}, {"background_showcolor", kUnsupplied, nullptr},
    {"background_colour", kUnsupplied, nullptr}, {"background_showcolour", kUnsupplied, nullptr},
    {"background_visible", kUnsupplied, nullptr}, {"background_foreground", kUnsupplied, nullptr},
    {"background_index", kUnsupplied, nullptr}, {"background_x", kUnsupplied, nullptr},
    {"background_y", kUnsupplied, nullptr}, {"background_width", kUnsupplied, nullptr},
    {"background_height", kUnsupplied, nullptr}, {"background_htiled", kUnsupplied, nullptr},
    {"background_vtiled", kUnsupplied, nullptr}, {"background_xscale", kUnsupplied, nullptr},
    {"background_yscale", kUnsupplied, nullptr}, {"background_hspeed", kUnsupplied, nullptr},
    {"background_vspeed", kUnsupplied, nullptr}, {"background_blend", kUnsupplied, nullptr},
    {"background_alpha", kUnsupplied, nullptr}, {"view_enabled", kUnsupplied, nullptr},
    {"view_current", kUnsupplied, nullptr}, {"view_visible", kUnsupplied, nullptr},
    {"view_xview", kUnsupplied, nullptr}, {"view_yview", kUnsupplied, nullptr}, {"view_wview", kUnsupplied, nullptr},
    {"view_hview", kUnsupplied, nullptr}, {"view_xport", kUnsupplied, nullptr}, {"view_yport", kUnsupplied, nullptr},
    {"view_wport", kUnsupplied, nullptr}, {"view_hport", kUnsupplied, nullptr}, {"view_angle", kUnsupplied, nullptr},
    {"view_hborder", kUnsupplied, nullptr}, {"view_vborder", kUnsupplied, nullptr},
    {"view_hspeed", kUnsupplied, nullptr}, {"view_vspeed", kUnsupplied, nullptr},
    {"view_object", kUnsupplied, nullptr}, {"view_surface_id", kUnsupplied, nullptr},
    {"view_camera", kUnsupplied, nullptr}, {"mouse_x", kUnsupplied, nullptr}, {"mouse_y", kUnsupplied, nullptr},
    {"mouse_button", kUnsupplied, nullptr}, {"mouse_lastbutton", kUnsupplied, nullptr},
    {"keyboard_key", kUnsupplied, nullptr}, {"keyboard_lastkey", kUnsupplied, nullptr},
    {"keyboard_lastchar", kUnsupplied, nullptr}, {"keyboard_string", kUnsupplied, nullptr},
    {"cursor_sprite", kUnsupplied, nullptr}, {"show_score", kUnsupplied, nullptr},
    {"show_lives", kUnsupplied, nullptr}, {"show_health", kUnsupplied, nullptr},
    {"caption_score", kUnsupplied, nullptr}, {"caption_lives", kUnsupplied, nullptr},
    {"caption_health", kUnsupplied, nullptr}, {"fps", kUnsupplied, nullptr}, {"fps_real", kUnsupplied, nullptr},
    {"current_time", kUnsupplied, nullptr}, {"current_year", kUnsupplied, nullptr},
    {"current_month", kUnsupplied, nullptr}, {"current_day", kUnsupplied, nullptr},
    {"current_weekday", kUnsupplied, nullptr}, {"current_hour", kUnsupplied, nullptr},
    {"current_minute", kUnsupplied, nullptr}, {"current_second", kUnsupplied, nullptr},
    {"event_type", kUnsupplied, nullptr}, {"event_number", kUnsupplied, nullptr},
    {"event_object", kUnsupplied, nullptr}, {"event_action", kUnsupplied, nullptr},
    {"error_occurred", kUnsupplied, nullptr}, {"error_last", kUnsupplied, nullptr},
    {"application_surface", kUnsupplied, nullptr}, {"font_texture_page_size", kUnsupplied, nullptr},
    {"audio_bus_main", kUnsupplied, nullptr},
};

bool GetOsType(CInstance*, int32_t, RValue* result)
{
    RValue_Release(result);
    RValue_InitReal(result, 0.0);
    return true;
}

void AddRows(const RowInit* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i) Variable_BuiltIn_Add(rows[i].name, rows[i].getter, rows[i].setter);
}

}  // namespace

bool BuiltIn_GetUndefined(CInstance*, int32_t, RValue* result)
{
    RValue_Release(result);
    RValue_InitUndefined(result);
    return true;
}

void Variable_BuiltIn_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter)
{
    if (g_BuiltinVariableCount >= BUILTIN_VARIABLE_MAX) {
        Common_ShowMessage("INTERNAL ERROR: Adding too many variables");
        return;
    }
    if (s_nameMap == nullptr) s_nameMap = new CHashMap<const char*, int32_t>(128);
    BuiltinVariableEntry& row = g_BuiltinVariables[g_BuiltinVariableCount];
    MEM_FREE(row.name);
    row.name = String_Duplicate(name ? name : "");
    row.getter = getter;
    row.setter = setter;
    row.canSet = setter != nullptr;
    s_nameMap->Insert(row.name, g_BuiltinVariableCount);
    g_BuiltinVariableCount++;
}

int32_t Variable_BuiltIn_Find(const char* name)
{
    if (s_nameMap == nullptr || name == nullptr) return -1;
    const int32_t* row = s_nameMap->FindValue(name);
    return row ? *row : -1;
}

const char* Variable_BuiltIn_GetName(int32_t id)
{
    if (id < 0 || id >= g_BuiltinVariableCount) return "<unknown built-in variable>";
    return g_BuiltinVariables[id].name;
}

void InitInstanceVariables()
{
    AddRows(kInstanceRows, sizeof kInstanceRows / sizeof kInstanceRows[0]);
}

void InitZabroVariables()
{
    Variable_BuiltIn_Add("os_type", GetOsType, nullptr);
    for (const char* name : {"os_device", "os_version", "os_browser", "browser_width", "browser_height"})
        Variable_BuiltIn_Add(name, kUnsupplied, nullptr);
}

void InitRollbackVariables()
{
    for (const char* name : {"rollback_current_frame", "rollback_confirmed_frame", "rollback_event_id",
                             "rollback_event_param", "rollback_game_running", "rollback_api_server"})
        Variable_BuiltIn_Add(name, kUnsupplied, nullptr);
}

void InitWallpaperVariables()
{
    Variable_BuiltIn_Add("wallpaper_config", kUnsupplied, nullptr);
}

void InitGlobalVariables()
{
    BuiltinGlobalsStart = g_BuiltinVariableCount;
    AddRows(kGlobalRows, sizeof kGlobalRows / sizeof kGlobalRows[0]);
    InitZabroVariables();
    InitRollbackVariables();
    InitWallpaperVariables();
}

void Variable_BuiltIn_Init()
{
    delete s_nameMap;
    s_nameMap = new CHashMap<const char*, int32_t>(128);
    for (BuiltinVariableEntry& row : g_BuiltinVariables) {
        MEM_FREE(row.name);
        row = BuiltinVariableEntry{};
    }
    g_BuiltinVariableCount = 0;
    InitInstanceVariables();
    InitGlobalVariables();
}

void Variable_BuiltIn_Free()
{
    delete s_nameMap;
    s_nameMap = nullptr;
    for (BuiltinVariableEntry& row : g_BuiltinVariables) {
        MEM_FREE(row.name);
        row = BuiltinVariableEntry{};
    }
    g_BuiltinVariableCount = 0;
    Variable_Global_FreeFlags();
}

bool Variable_GetBuiltIn(CInstance* self, int32_t id, int32_t arrayIndex, RValue* result)
{
    RValue_Release(result);
    RValue_InitUnset(result);
    if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(BUILTIN_VARIABLE_ID_LIMIT)) return false;
    if (id >= g_BuiltinVariableCount || g_BuiltinVariables[id].getter == nullptr) return false;
    return g_BuiltinVariables[id].getter(self, arrayIndex, result);
}

bool Variable_SetBuiltIn(CInstance* self, int32_t id, int32_t arrayIndex, RValue* value)
{
    if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(BUILTIN_VARIABLE_ID_LIMIT)) return false;
    if (id >= g_BuiltinVariableCount || g_BuiltinVariables[id].setter == nullptr) return false;
    return g_BuiltinVariables[id].setter(self, arrayIndex, value);
}
