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

// "Interaction..": function indices in this order.
const char* const kInteraction[] = {
    "show_message", "show_question", "show_message_async", "show_question_async", "show_error", "show_info",
    "load_info", "highscore_clear", "highscore_add", "highscore_value", "highscore_name", "draw_highscore",
    "get_integer", "get_integer_async", "get_string", "get_string_async", "get_login_async", "get_open_filename",
    "get_save_filename", "get_open_filename_ext", "get_save_filename_ext", "keyboard_get_numlock",
    "keyboard_set_numlock", "keyboard_key_press", "keyboard_key_release", "keyboard_set_map", "keyboard_get_map",
    "keyboard_unset_map", "keyboard_check", "keyboard_check_pressed", "keyboard_check_released",
    "keyboard_check_direct", "mouse_check_button", "mouse_check_button_pressed", "mouse_check_button_released",
    "mouse_wheel_up", "mouse_wheel_down", "keyboard_virtual_show", "keyboard_virtual_hide", "keyboard_virtual_status",
    "keyboard_virtual_height", "keyboard_clear", "mouse_clear", "io_clear", "device_mouse_dbclick_enable",
    "browser_input_capture"
};

// "Resource..": function indices in this order.
const char* const kResource[] = {
    "sprite_exists", "sprite_get_name", "sprite_get_number", "sprite_get_width", "sprite_get_height",
    "sprite_get_xoffset", "sprite_get_yoffset", "sprite_get_bbox_mode", "sprite_get_bbox_left", "sprite_get_bbox_right",
    "sprite_get_bbox_top", "sprite_get_bbox_bottom", "sprite_collision_mask", "sprite_set_cache_size",
    "sprite_set_cache_size_ext", "font_set_cache_size", "sprite_get_tpe", "sprite_set_offset", "sprite_set_bbox_mode",
    "sprite_set_bbox", "sprite_set_alpha_from_sprite", "sprite_add", "sprite_add_ext", "sprite_create_from_surface",
    "sprite_add_from_surface", "sprite_replace", "sprite_save_strip", "sprite_delete", "sprite_duplicate",
    "sprite_assign", "sprite_merge", "sprite_save", "sprite_prefetch", "sprite_prefetch_multi", "sprite_flush",
    "sprite_flush_multi", "sprite_set_speed", "sprite_get_speed_type", "sprite_get_speed", "sprite_get_nineslice",
    "sprite_set_nineslice", "sprite_nineslice_create", "texture_is_ready", "texture_prefetch", "texture_flush",
    "texturegroup_get_textures", "texturegroup_get_sprites", "texturegroup_get_fonts", "texturegroup_get_tilesets",
    "texturegroup_load", "texturegroup_unload", "texturegroup_get_status", "texturegroup_set_mode",
    "texture_debug_messages", "font_exists", "font_get_name", "font_get_fontname", "font_get_size", "font_get_bold",
    "font_get_italic", "font_get_first", "font_get_last", "font_add_enable_aa", "font_add_get_enable_aa", "font_add",
    "font_add_sprite", "font_add_sprite_ext", "font_replace_sprite", "font_replace_sprite_ext", "font_delete",
    "script_exists", "script_get_name", "script_execute", "script_execute_ext", "path_exists", "path_get_name",
    "path_get_length", "path_get_kind", "path_get_closed", "path_get_precision", "path_get_number", "path_get_point_x",
    "path_get_point_y", "path_get_point_speed", "path_get_x", "path_get_y", "path_get_speed", "path_set_kind",
    "path_set_closed", "path_set_precision", "path_add", "path_duplicate", "path_assign", "path_append", "path_delete",
    "path_add_point", "path_insert_point", "path_change_point", "path_delete_point", "path_clear_points",
    "path_reverse", "path_mirror", "path_flip", "path_rotate", "path_rescale", "path_shift", "timeline_exists",
    "timeline_get_name", "timeline_add", "timeline_delete", "timeline_moment_clear", "timeline_clear",
    "timeline_moment_add", "timeline_moment_add_script", "timeline_size", "timeline_max_moment", "object_exists",
    "object_get_name", "object_get_sprite", "object_get_solid", "object_get_visible", "object_get_persistent",
    "object_get_mask", "object_get_parent", "object_get_physics", "object_is_ancestor", "object_set_sprite",
    "object_set_solid", "object_set_visible", "object_set_persistent", "object_set_mask", "object_set_parent",
    "object_add", "object_delete", "object_event_clear", "object_event_add", "room_exists", "room_get_name",
    "room_set_width", "room_set_height", "room_set_caption", "room_set_persistent", "room_set_background_color",
    "room_set_background_colour", "room_set_viewport", "room_get_viewport", "room_set_view_enabled", "room_add",
    "room_duplicate", "room_assign", "room_instance_add", "room_instance_clear", "room_get_camera", "room_set_camera",
    "asset_get_index", "asset_get_type", "sequence_length", "sequence_fps", "sequence_loopmode", "sequence_name",
    "sequence_get_length", "sequence_get_fps", "sequence_get_loopmode", "sequence_get_name", "sequence_get_tracks",
    "sequence_track_get_name", "sequence_track_get_type", "sequence_track_get_animcurves",
    "sequence_track_get_numkeyframes", "sequence_track_get_keyframe", "sequence_track_get_tracks", "animcurve_get",
    "animcurve_get_channel", "animcurve_get_channel_index", "animcurve_channel_evaluate", "sequence_create",
    "sequence_destroy", "sequence_get", "sequence_exists", "animcurve_create", "animcurve_destroy", "animcurve_exists",
    "animcurve_channel_new", "animcurve_point_new", "sequence_keyframe_new", "sequence_keyframedata_new",
    "sequence_track_new", "sequence_get_objects", "sequence_instance_override_object", "fx_create", "fx_get_name",
    "fx_get_parameter_names", "fx_get_parameter", "fx_get_parameters", "fx_get_single_layer", "fx_set_parameter",
    "fx_set_parameters", "fx_set_single_layer", "layer_set_fx", "layer_get_fx", "layer_clear_fx", "layer_enable_fx",
    "layer_fx_is_enabled", "tag_get_asset_ids", "tag_get_assets", "asset_get_tags", "asset_add_tags",
    "asset_remove_tags", "asset_has_tags", "asset_has_any_tag", "asset_clear_tags"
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

// "Sound..": function indices in this order.
const char* const kSound[] = {
    "MCI_command", "audio_listener_position", "audio_listener_velocity", "audio_listener_orientation",
    "audio_emitter_create", "audio_emitter_free", "audio_emitter_exists", "audio_emitter_get_x",
    "audio_emitter_get_y", "audio_emitter_get_z", "audio_emitter_position", "audio_emitter_get_vx",
    "audio_emitter_get_vy", "audio_emitter_get_vz", "audio_emitter_velocity", "audio_emitter_falloff",
    "audio_emitter_get_gain", "audio_emitter_gain", "audio_emitter_get_pitch", "audio_emitter_pitch",
    "audio_emitter_get_listener_mask", "audio_emitter_set_listener_mask", "audio_emitter_get_bus",
    "audio_emitter_bus", "audio_system", "audio_play_sound", "audio_play_sound_on", "audio_play_sound_at",
    "audio_play_sound_ext", "audio_falloff_set_model", "audio_stop_sound", "audio_pause_sound", "audio_resume_sound",
    "audio_pause_all", "audio_resume_all", "audio_is_playing", "audio_is_paused", "audio_exists",
    "audio_system_is_available", "audio_system_is_initialised", "audio_sound_is_playable", "audio_master_gain",
    "audio_get_type", "audio_channel_num", "audio_play_music", "audio_stop_music", "audio_pause_music",
    "audio_resume_music", "audio_music_is_playing", "audio_music_gain", "audio_sound_gain", "audio_sound_pitch",
    "audio_stop_all", "audio_sound_length", "audio_listener_set_position", "audio_listener_set_velocity",
    "audio_listener_set_orientation", "audio_listener_get_data", "audio_set_master_gain", "audio_get_master_gain",
    "audio_sound_get_gain", "audio_sound_get_pitch", "audio_get_name", "audio_sound_set_track_position",
    "audio_sound_get_track_position", "audio_sound_loop", "audio_sound_get_loop", "audio_sound_loop_start",
    "audio_sound_get_loop_start", "audio_sound_loop_end", "audio_sound_get_loop_end", "audio_group_load",
    "audio_group_unload", "audio_group_is_loaded", "audio_group_load_progress", "audio_group_name",
    "audio_group_stop_all", "audio_group_set_gain", "audio_group_get_gain", "audio_group_get_assets",
    "audio_sound_get_audio_group", "audio_create_buffer_sound", "audio_free_buffer_sound", "audio_create_play_queue",
    "audio_free_play_queue", "audio_queue_sound", "audio_start_recording", "audio_stop_recording",
    "audio_get_recorder_count", "audio_get_recorder_info", "audio_sound_get_listener_mask",
    "audio_sound_set_listener_mask", "audio_get_listener_mask", "audio_set_listener_mask", "audio_get_listener_info",
    "audio_get_listener_count", "audio_create_sync_group", "audio_destroy_sync_group", "audio_play_in_sync_group",
    "audio_start_sync_group", "audio_pause_sync_group", "audio_resume_sync_group", "audio_stop_sync_group",
    "audio_sync_group_get_track_pos", "audio_sync_group_debug", "audio_sync_group_is_playing",
    "audio_sync_group_is_paused", "audio_create_stream", "audio_destroy_stream", "audio_bus_create",
    "audio_effect_create", "audio_bus_get_emitters", "audio_bus_clear_emitters", "audio_debug", "lin_to_db",
    "db_to_lin"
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

}  // namespace

#define AREA(list) list, static_cast<int32_t>(sizeof list / sizeof list[0])

const BuiltinArea g_BuiltinAreas[BUILTIN_AREA_COUNT] = {
    {"HighScore..", nullptr, 0},     {"Game..", AREA(kGame)},       {"Math..", AREA(kMath)},
    {"Graphic..", nullptr, 0},       {"Action..", nullptr, 0},      {"File..", AREA(kFile)},
    {"Resource..", AREA(kResource)}, {"Interaction..", AREA(kInteraction)}, {"3D..", nullptr, 0},
    {"Particle..", nullptr, 0},      {"Misc..", AREA(kMisc)},       {"Time..", nullptr, 0},
    {"DS..", AREA(kDataStructures)}, {"Sound..", AREA(kSound)},     {"Physics..", nullptr, 0},
    {"Gamepad..", nullptr, 0},       {"Buffers..", AREA(kBuffers)}, {"Networking..", nullptr, 0},
    {"Shaders..", nullptr, 0},       {"Zabro..", nullptr, 0},       {"Multiplayer..", nullptr, 0}};
#undef AREA

// Names entered only with version-2 data; the others' indices follow on
// without them.
const char* const g_Version2OnlyNames[] = {
    "sprite_set_speed", "sprite_get_speed_type", "sprite_get_speed", "texture_is_ready", "texture_prefetch",
    "texture_flush", "texturegroup_get_textures", "texturegroup_get_sprites", "texturegroup_get_fonts",
    "texturegroup_get_tilesets", "texturegroup_load", "texturegroup_unload", "texturegroup_get_status",
    "texturegroup_set_mode", "texture_debug_messages", "room_set_viewport", "room_get_viewport", "room_get_camera",
    "room_set_camera", "sequence_length", "sequence_fps", "sequence_loopmode", "sequence_name", "sequence_get_length",
    "sequence_get_fps", "sequence_get_loopmode", "sequence_get_name", "sequence_get_tracks", "sequence_track_get_name",
    "sequence_track_get_type", "sequence_track_get_animcurves", "sequence_track_get_numkeyframes",
    "sequence_track_get_keyframe", "sequence_track_get_tracks", "animcurve_get", "animcurve_get_channel",
    "animcurve_get_channel_index", "animcurve_channel_evaluate", "sequence_create", "sequence_destroy", "sequence_get",
    "sequence_exists", "animcurve_create", "animcurve_destroy", "animcurve_exists", "animcurve_channel_new",
    "animcurve_point_new", "sequence_keyframe_new", "sequence_keyframedata_new", "sequence_track_new",
    "sequence_get_objects", "sequence_instance_override_object", "fx_create", "fx_get_name", "fx_get_parameter_names",
    "fx_get_parameter", "fx_get_parameters", "fx_get_single_layer", "fx_set_parameter", "fx_set_parameters",
    "fx_set_single_layer", "layer_set_fx", "layer_get_fx", "layer_clear_fx", "layer_enable_fx", "layer_fx_is_enabled"
};
const int32_t g_Version2OnlyNameCount = sizeof g_Version2OnlyNames / sizeof g_Version2OnlyNames[0];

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
const int32_t g_GlobalVariableNameCount = sizeof g_GlobalVariableNames / sizeof g_GlobalVariableNames[0];
// clang-format on
