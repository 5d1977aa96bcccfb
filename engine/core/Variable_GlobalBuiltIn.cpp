// The global rows of the built-in variable table: script arguments,
// constants, score/lives/health, the current room, input, names and folders,
// clocks, the current event and error, graphics and audio handles.
#include "core/Variable_BuiltIn_Rows.h"

namespace {
constexpr BuiltinVariableGetter kUnsupplied = BuiltIn_GetUndefined;
}  // namespace

// In id order. The interpreter addresses the argument rows by their distance
// from the first global row, so these lead the list.
const BuiltinRowInit g_GlobalVariableRows[] = {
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
const int32_t g_GlobalVariableRowCount = sizeof g_GlobalVariableRows / sizeof g_GlobalVariableRows[0];
