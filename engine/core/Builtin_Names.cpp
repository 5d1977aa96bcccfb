// The names of every built-in, in the order compiled code relies on. Nothing
// here knows a body: the modules attach them by name when they register.
#include "core/Builtin_Names.h"

// The lists stay packed.
// clang-format off

namespace {

// "Game..": function indices in this order.
const char* const kGame[] = {
    "move_random", "place_free", "place_empty", "place_meeting", "place_snapped", "move_snap", "move_towards_point",
    "move_contact_solid", "move_contact_all", "move_outside_solid", "move_outside_all", "move_and_collide",
    "move_bounce_solid", "move_bounce_all", "move_wrap", "motion_set", "motion_add", "distance_to_point",
    "distance_to_object", "path_start", "path_end", "mp_linear_step", "mp_linear_path", "mp_linear_step_object",
    "mp_linear_path_object", "mp_potential_settings", "mp_potential_step", "mp_potential_path",
    "mp_potential_step_object", "mp_potential_path_object", "mp_grid_create", "mp_grid_destroy", "mp_grid_clear_all",
    "mp_grid_clear_cell", "mp_grid_clear_rectangle", "mp_grid_add_cell", "mp_grid_get_cell", "mp_grid_add_rectangle",
    "mp_grid_add_instances", "mp_grid_path", "mp_grid_draw", "mp_grid_to_ds_grid", "collision_point",
    "collision_point_list", "collision_rectangle", "collision_rectangle_list", "collision_circle",
    "collision_circle_list", "collision_ellipse", "collision_ellipse_list", "collision_line", "collision_line_list",
    "instance_find", "instance_exists", "instance_number", "instance_position", "instance_position_list",
    "instance_nearest", "instance_furthest", "instance_place", "instance_place_list", "instance_create_depth",
    "instance_create_layer", "instance_copy", "instance_change", "instance_destroy", "position_empty",
    "position_meeting", "position_destroy", "position_change", "instance_id_get", "instance_deactivate_all",
    "instance_deactivate_object", "instance_deactivate_region", "instance_activate_all", "instance_activate_object",
    "instance_activate_region", "room_goto", "room_goto_previous", "room_goto_next", "room_previous", "room_next",
    "room_restart", "game_end", "game_restart", "game_load", "game_save", "game_save_buffer", "game_load_buffer",
    "game_change", "transition_define", "transition_exists", "sleep", "scheduler_resolution_set",
    "scheduler_resolution_get", "point_in_rectangle", "point_in_triangle", "point_in_circle", "rectangle_in_rectangle",
    "rectangle_in_triangle", "rectangle_in_circle"
};

// "Math..": function indices in this order.
const char* const kMath[] = {
    "is_bool", "is_real", "is_numeric", "is_string", "is_array", "is_undefined", "is_int32", "is_int64", "is_ptr",
    "is_struct", "is_callable", "is_handle", "zbAsm", "method", "method_get_index", "method_get_self", "method_call",
    "is_method", "is_nan", "is_infinity", "typeof", "instanceof", "is_instanceof", "array_length", "array_length_1d",
    "array_length_2d", "array_height_2d", "array_get", "array_set", "array_set_pre", "array_set_post", "array_get_2D",
    "array_set_2D", "array_set_2D_pre", "array_set_2D_post", "array_equals", "array_create", "array_copy",
    "array_resize", "array_push", "array_pop", "array_shift", "array_insert", "array_delete", "array_sort",
    "array_shuffle", "array_shuffle_ext", "array_first", "array_last", "array_create_ext", "array_find_index",
    "array_get_index", "array_contains", "array_contains_ext", "array_any", "array_all", "array_foreach",
    "array_reduce", "array_filter", "array_filter_ext", "array_map", "array_map_ext", "array_copy_while",
    "array_unique", "array_unique_ext", "array_reverse", "array_reverse_ext", "array_concat", "array_union",
    "array_intersection", "@@array_set_owner@@", "random", "random_range", "irandom", "irandom_range",
    "random_set_seed", "random_get_seed", "randomize", "randomise", "abs", "round", "floor", "ceil", "sign", "frac",
    "sqrt", "sqr", "exp", "ln", "log2", "log10", "sin", "cos", "tan", "arcsin", "arccos", "arctan", "arctan2", "dsin",
    "dcos", "dtan", "darcsin", "darccos", "darctan", "darctan2", "degtorad", "radtodeg", "power", "logn", "min", "max",
    "mean", "median", "choose", "clamp", "lerp", "real", "bool", "string", "int64", "ptr", "string_format",
    "string_ext", "chr", "ansi_char", "ord", "string_length", "string_byte_length", "string_pos", "string_pos_ext",
    "string_last_pos", "string_last_pos_ext", "string_count", "string_copy", "string_char_at", "string_ord_at",
    "string_byte_at", "string_set_byte_at", "string_delete", "string_insert", "string_replace", "string_replace_all",
    "string_repeat", "string_lower", "string_upper", "string_letters", "string_digits", "string_lettersdigits",
    "string_hash_to_newline", "string_starts_with", "string_ends_with", "string_trim", "string_trim_start",
    "string_trim_end", "string_split", "string_split_ext", "string_join", "string_join_ext", "string_concat",
    "string_concat_ext", "string_foreach", "point_distance", "point_direction", "lengthdir_x", "lengthdir_y",
    "point_distance_3d", "dot_product", "dot_product_normalised", "dot_product_normalized", "dot_product_3d",
    "dot_product_3d_normalised", "dot_product_3d_normalized", "math_set_epsilon", "math_get_epsilon",
    "angle_difference", "weak_ref_create", "weak_ref_alive", "weak_ref_any_alive"
};

// "File..": function indices in this order.
const char* const kFile[] = {
    "json_encode", "json_decode"
};

// "Misc..": function indices in this order.
const char* const kMisc[] = {
    "@@NewTXSObject@@", "@@NewTXSArray@@", "@@This@@", "@@Global@@", "@@try_hook@@", "@@try_unhook@@", "@@throw@@",
    "@@finish_catch@@", "@@finish_finally@@", "$PRINT", "$FAIL", "$ERROR", "ERROR", "testFailed", "@@typeof@@",
    "@@new@@", "@@delete@@", "exception_unhandled_handler", "@@instanceof@@", "@@Null@@", "@@NullObject@@",
    "@@Other@@", "@@GetInstance@@", "@@GlobalScope@@", "@@NewObject@@", "@@NewProperty@@", "@@CopyStatic@@"
};

// "DS..": function indices in this order.
const char* const kDataStructures[] = {
    "ds_set_precision", "ds_exists", "ds_stack_create", "ds_stack_destroy", "ds_stack_clear", "ds_stack_copy",
    "ds_stack_size", "ds_stack_empty", "ds_stack_push", "ds_stack_pop", "ds_stack_top", "ds_stack_write",
    "ds_stack_read", "ds_queue_create", "ds_queue_destroy", "ds_queue_clear", "ds_queue_copy", "ds_queue_size",
    "ds_queue_empty", "ds_queue_enqueue", "ds_queue_dequeue", "ds_queue_head", "ds_queue_tail", "ds_queue_write",
    "ds_queue_read", "ds_list_create", "ds_list_destroy", "ds_list_clear", "ds_list_copy", "ds_list_size",
    "ds_list_empty", "ds_list_add", "ds_list_insert", "ds_list_replace", "ds_list_delete", "ds_list_find_index",
    "ds_list_find_value", "ds_list_is_map", "ds_list_is_list", "ds_list_mark_as_list", "ds_list_mark_as_map",
    "ds_list_sort", "ds_list_shuffle", "ds_list_write", "ds_list_read", "ds_list_set", "ds_list_set_post",
    "ds_list_set_pre", "ds_map_create", "ds_map_destroy", "ds_map_clear", "ds_map_copy", "ds_map_size", "ds_map_empty",
    "ds_map_add", "ds_map_set", "ds_map_set_pre", "ds_map_set_post", "ds_map_add_list", "ds_map_add_map",
    "ds_map_replace", "ds_map_replace_list", "ds_map_replace_map", "ds_map_delete", "ds_map_exists",
    "ds_map_keys_to_array", "ds_map_values_to_array", "ds_map_find_value", "ds_map_is_map", "ds_map_is_list",
    "ds_map_find_previous", "ds_map_find_next", "ds_map_find_first", "ds_map_find_last", "ds_map_write", "ds_map_read",
    "ds_map_secure_save", "ds_map_secure_load", "ds_map_secure_load_buffer", "ds_map_secure_save_buffer",
    "ds_priority_create", "ds_priority_destroy", "ds_priority_clear", "ds_priority_copy", "ds_priority_size",
    "ds_priority_empty", "ds_priority_add", "ds_priority_change_priority", "ds_priority_find_priority",
    "ds_priority_delete_value", "ds_priority_delete_min", "ds_priority_find_min", "ds_priority_delete_max",
    "ds_priority_find_max", "ds_priority_write", "ds_priority_read", "ds_grid_create", "ds_grid_destroy",
    "ds_grid_copy", "ds_grid_resize", "ds_grid_width", "ds_grid_height", "ds_grid_clear", "ds_grid_set",
    "ds_grid_set_pre", "ds_grid_set_post", "ds_grid_add", "ds_grid_multiply", "ds_grid_set_region",
    "ds_grid_add_region", "ds_grid_multiply_region", "ds_grid_set_disk", "ds_grid_add_disk", "ds_grid_multiply_disk",
    "ds_grid_set_grid_region", "ds_grid_add_grid_region", "ds_grid_multiply_grid_region", "ds_grid_get",
    "ds_grid_get_sum", "ds_grid_get_max", "ds_grid_get_min", "ds_grid_get_mean", "ds_grid_get_disk_sum",
    "ds_grid_get_disk_max", "ds_grid_get_disk_min", "ds_grid_get_disk_mean", "ds_grid_value_exists", "ds_grid_value_x",
    "ds_grid_value_y", "ds_grid_value_disk_exists", "ds_grid_value_disk_x", "ds_grid_value_disk_y", "ds_grid_shuffle",
    "ds_grid_write", "ds_grid_read", "ds_grid_sort", "ds_grid_to_mp_grid"
};

// "Buffers..": function indices in this order.
const char* const kBuffers[] = {
    "buffer_create", "buffer_delete", "buffer_write", "buffer_read", "buffer_poke", "buffer_peek", "buffer_seek",
    "buffer_save", "buffer_save_ext", "buffer_load", "buffer_load_ext", "buffer_load_partial", "buffer_save_async",
    "buffer_load_async", "buffer_async_group_begin", "buffer_async_group_end", "buffer_async_group_option",
    "buffer_copy", "buffer_exists", "buffer_get_type", "buffer_get_alignment", "buffer_fill", "buffer_get_size",
    "buffer_tell", "buffer_resize", "buffer_md5", "buffer_sha1", "buffer_crc32", "buffer_base64_encode",
    "buffer_base64_decode", "buffer_base64_decode_ext", "buffer_sizeof", "buffer_get_address", "buffer_set_used_size",
    "buffer_compress", "buffer_decompress"
};


// "Zabro..": the layer, element, tilemap and tile built-ins, in this order.
// (The maker-area names and the other platforms' names come before them
// when they are entered.)
const char* const kZabro[] = {
    "layer_get_id", "layer_get_id_at_depth", "layer_get_depth", "layer_create", "layer_destroy",
    "layer_destroy_instances", "layer_add_instance", "layer_has_instance", "layer_set_visible", "layer_get_visible",
    "layer_exists", "layer_x", "layer_y", "layer_get_x", "layer_get_y", "layer_hspeed", "layer_vspeed",
    "layer_get_hspeed", "layer_get_vspeed", "layer_script_begin", "layer_script_end", "layer_shader",
    "layer_get_script_begin", "layer_get_script_end", "layer_get_shader", "layer_set_target_room",
    "layer_get_target_room", "layer_reset_target_room", "layer_get_all", "layer_get_all_elements", "layer_get_name",
    "layer_depth", "layer_get_element_layer", "layer_get_element_type", "layer_element_move",
    "layer_force_draw_depth", "layer_is_draw_depth_forced", "layer_get_forced_depth", "layer_background_get_id",
    "layer_background_exists", "layer_background_create", "layer_background_destroy", "layer_background_visible",
    "layer_background_htiled", "layer_background_vtiled", "layer_background_xscale", "layer_background_yscale",
    "layer_background_stretch", "layer_background_blend", "layer_background_alpha", "layer_background_index",
    "layer_background_speed", "layer_background_sprite", "layer_background_change", "layer_background_get_visible",
    "layer_background_get_sprite", "layer_background_get_htiled", "layer_background_get_vtiled",
    "layer_background_get_xscale", "layer_background_get_yscale", "layer_background_get_stretch",
    "layer_background_get_blend", "layer_background_get_alpha", "layer_background_get_index",
    "layer_background_get_speed", "layer_sprite_get_id", "layer_sprite_exists", "layer_sprite_create",
    "layer_sprite_destroy", "layer_sprite_change", "layer_sprite_index", "layer_sprite_speed", "layer_sprite_xscale",
    "layer_sprite_yscale", "layer_sprite_angle", "layer_sprite_blend", "layer_sprite_alpha", "layer_sprite_x",
    "layer_sprite_y", "layer_sprite_get_sprite", "layer_sprite_get_index", "layer_sprite_get_speed",
    "layer_sprite_get_xscale", "layer_sprite_get_yscale", "layer_sprite_get_angle", "layer_sprite_get_blend",
    "layer_sprite_get_alpha", "layer_sprite_get_x", "layer_sprite_get_y", "instance_activate_layer",
    "instance_deactivate_layer", "layer_tilemap_get_id", "layer_tilemap_exists", "layer_tilemap_create",
    "layer_tilemap_destroy", "tilemap_tileset", "tilemap_x", "tilemap_y", "tilemap_set", "tilemap_set_at_pixel",
    "tileset_get_texture", "tileset_get_uvs", "tileset_get_name", "tileset_get_info", "tilemap_get_tileset",
    "tilemap_get_tile_width", "tilemap_get_tile_height", "tilemap_get_width", "tilemap_get_height",
    "tilemap_set_width", "tilemap_set_height", "tilemap_get_x", "tilemap_get_y", "tilemap_get",
    "tilemap_get_at_pixel", "tilemap_get_cell_x_at_pixel", "tilemap_get_cell_y_at_pixel", "tilemap_clear",
    "draw_tilemap", "draw_tile", "tilemap_set_global_mask", "tilemap_get_global_mask", "tilemap_set_mask",
    "tilemap_get_mask", "tilemap_get_frame", "tile_set_empty", "tile_set_index", "tile_set_flip", "tile_set_mirror",
    "tile_set_rotate", "tile_get_empty", "tile_get_index", "tile_get_flip", "tile_get_mirror", "tile_get_rotate",
    "layer_tile_exists", "layer_tile_create", "layer_tile_destroy", "layer_tile_change", "layer_tile_xscale",
    "layer_tile_yscale", "layer_tile_blend", "layer_tile_alpha", "layer_tile_x", "layer_tile_y", "layer_tile_region",
    "layer_tile_visible", "layer_tile_get_sprite", "layer_tile_get_xscale", "layer_tile_get_yscale",
    "layer_tile_get_blend", "layer_tile_get_alpha", "layer_tile_get_x", "layer_tile_get_y", "layer_tile_get_region",
    "layer_tile_get_visible", "layer_instance_get_instance", "layer_sequence_create", "layer_sequence_destroy",
    "layer_sequence_exists", "layer_sequence_x", "layer_sequence_y", "layer_sequence_angle", "layer_sequence_xscale",
    "layer_sequence_yscale", "layer_sequence_headpos", "layer_sequence_headdir", "layer_sequence_pause",
    "layer_sequence_play", "layer_sequence_speedscale", "layer_sequence_get_x", "layer_sequence_get_y",
    "layer_sequence_get_angle", "layer_sequence_get_xscale", "layer_sequence_get_yscale",
    "layer_sequence_get_headpos", "layer_sequence_get_headdir", "layer_sequence_get_sequence",
    "layer_sequence_get_instance", "layer_sequence_is_paused", "layer_sequence_is_finished",
    "layer_sequence_get_speedscale", "layer_sequence_get_length", "sequence_instance_exists"
};

}  // namespace

// Expands to two initializers, the list and its number of names, which fill the last two members
// of an area row. The count comes from the array's size: kFile holds two pointers, so its size
// divided by that of one pointer gives 2. This works only while the argument is the array itself;
// a pointer to the names would give 1. Since the count follows the list, a comma lost between two
// names goes unnoticed by the compiler: the neighbouring literals join into one name, the count
// drops by one and every later index in that list moves down.
#define AREA(list) list, static_cast<int32_t>(sizeof list / sizeof list[0])

// A row's position is the number of its area, counted from 0: "Game.." is 1, "Math.." is 2 and
// "Zabro.." is 19. Areas without a list still hold their row, with a null list and a count of 0,
// because taking one out would renumber all the areas behind it. Code that walks a list must go by
// the count, as the lists have no end marker. More rows than BUILTIN_AREA_COUNT do not compile,
// but fewer do, and leave zeroed rows with a null area name at the end, so the constant and this
// table have to change together.
const BuiltinArea g_BuiltinAreas[BUILTIN_AREA_COUNT] = {
    {"HighScore..", nullptr, 0},     {"Game..", AREA(kGame)},       {"Math..", AREA(kMath)},
    {"Graphic..", nullptr, 0},       {"Action..", nullptr, 0},      {"File..", AREA(kFile)},
    {"Resource..", nullptr, 0},      {"Interaction..", nullptr, 0}, {"3D..", nullptr, 0},
    {"Particle..", nullptr, 0},      {"Misc..", AREA(kMisc)},       {"Time..", nullptr, 0},
    {"DS..", AREA(kDataStructures)}, {"Sound..", nullptr, 0},       {"Physics..", nullptr, 0},
    {"Gamepad..", nullptr, 0},       {"Buffers..", AREA(kBuffers)}, {"Networking..", nullptr, 0},
    {"Shaders..", nullptr, 0},       {"Zabro..", AREA(kZabro)},       {"Multiplayer..", nullptr, 0}};
#undef AREA

// Instance rows; ids follow this order from 0.
const char* const g_InstanceVariableNames[] = {
    "x", "y", "xprevious", "yprevious", "xstart", "ystart", "hspeed", "vspeed", "direction", "speed", "friction",
    "gravity", "gravity_direction", "in_collision_tree", "object_index", "id", "alarm", "solid", "visible", "managed",
    "persistent", "depth", "bbox_left", "bbox_right", "bbox_top", "bbox_bottom", "sprite_index", "image_index",
    "image_single", "image_number", "sprite_width", "sprite_height", "sprite_xoffset", "sprite_yoffset",
    "image_xscale", "image_yscale", "image_angle", "image_alpha", "image_blend", "image_speed", "mask_index",
    "path_index", "path_position", "path_positionprevious", "path_speed", "path_scale", "path_orientation",
    "path_endaction", "timeline_index", "timeline_position", "timeline_speed", "timeline_running", "timeline_loop",
    "async_load", "event_data", "iap_data", "phy_rotation", "phy_position_x", "phy_position_y", "phy_angular_velocity",
    "phy_linear_velocity_x", "phy_linear_velocity_y", "phy_speed_x", "phy_speed_y", "phy_angular_damping",
    "phy_linear_damping", "phy_bullet", "phy_fixed_rotation", "phy_active", "phy_mass", "phy_inertia", "phy_com_x",
    "phy_com_y", "phy_speed", "phy_dynamic", "phy_kinematic", "phy_sleeping", "phy_position_xprevious",
    "phy_position_yprevious", "phy_collision_points", "phy_collision_x", "phy_collision_y", "phy_col_normal_x",
    "phy_col_normal_y", "display_aa", "delta_time", "webgl_enabled", "layer", "in_sequence", "sequence_instance",
    "drawn_by_sequence"
};
// Gives 91 for the names above, with ids from 0 for "x" to 90 for "drawn_by_sequence". A name put
// in the middle shifts the id of every name after it: one inserted before "alarm" would move that
// from 16 to 17. Even one added at the end raises this count, and with it the place where the
// global rows begin if they are numbered on from here. A namespace-scope const is private to its
// file unless it was declared extern before, so other files can link to this count only through
// such a declaration.
const int32_t g_InstanceVariableNameCount = sizeof g_InstanceVariableNames / sizeof g_InstanceVariableNames[0];

// Global rows, after the instance rows. The interpreter addresses the
// argument rows by their distance from the first global row, so these lead.
const char* const g_GlobalVariableNames[] = {
    "argument_relative", "argument", "argument0", "argument1", "argument2", "argument3", "argument4", "argument5",
    "argument6", "argument7", "argument8", "argument9", "argument10", "argument11", "argument12", "argument13",
    "argument14", "argument15", "argument_count", "debug_mode", "pointer_invalid", "pointer_null", "undefined", "NaN",
    "infinity", "room", "room_first", "room_last", "transition_kind", "transition_steps", "score", "lives", "health",
    "game_id", "game_display_name", "game_project_name", "game_save_id", "working_directory", "temp_directory",
    "program_directory", "instance_count", "instance_id", "room_width", "room_height", "room_caption", "room_speed",
    "room_persistent", "background_color", "background_showcolor", "background_colour", "background_showcolour",
    "background_visible", "background_foreground", "background_index", "background_x", "background_y",
    "background_width", "background_height", "background_htiled", "background_vtiled", "background_xscale",
    "background_yscale", "background_hspeed", "background_vspeed", "background_blend", "background_alpha",
    "view_enabled", "view_current", "view_visible", "view_xview", "view_yview", "view_wview", "view_hview",
    "view_xport", "view_yport", "view_wport", "view_hport", "view_angle", "view_hborder", "view_vborder",
    "view_hspeed", "view_vspeed", "view_object", "view_surface_id", "view_camera", "mouse_x", "mouse_y",
    "mouse_button", "mouse_lastbutton", "keyboard_key", "keyboard_lastkey", "keyboard_lastchar", "keyboard_string",
    "cursor_sprite", "show_score", "show_lives", "show_health", "caption_score", "caption_lives", "caption_health",
    "fps", "fps_real", "current_time", "current_year", "current_month", "current_day", "current_weekday",
    "current_hour", "current_minute", "current_second", "event_type", "event_number", "event_object", "event_action",
    "error_occurred", "error_last", "application_surface", "font_texture_page_size", "audio_bus_main", "os_type",
    "os_device", "os_version", "os_browser", "browser_width", "browser_height", "rollback_current_frame",
    "rollback_confirmed_frame", "rollback_event_id", "rollback_event_param", "rollback_game_running",
    "rollback_api_server", "wallpaper_config"
};
// Gives 132. Within the list "argument_relative" is row 0, "argument" row 1, "argument0" to
// "argument15" rows 2 to 17 and "argument_count" row 18, so argument n sits n + 2 rows from the
// start. Numbered on after the 91 instance rows, "argument0" has id 93. A name inserted ahead of
// these rows would break that distance. The two spellings of a background colour are separate
// rows, "background_color" at 47 and "background_colour" at 49, so whatever handles one by row has
// to handle the other as well.
const int32_t g_GlobalVariableNameCount = sizeof g_GlobalVariableNames / sizeof g_GlobalVariableNames[0];
// clang-format on
