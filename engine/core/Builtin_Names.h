// The names of every built-in in the order compiled code relies on: the
// function areas (each entered in turn at start-up, its names taking the next
// function indices) and the built-in variable rows (instance rows, then
// global rows; a row's id is its position). One ordered list per area, in
// one place; the modules attach the bodies and accessors by name
// (Function_Attach, Variable_BuiltIn_Attach), and a name nothing attached to
// stays unregistered.
#pragma once

#include <cstdint>

enum BuiltinAreaId : int32_t {
    BUILTIN_AREA_HIGHSCORE,
    BUILTIN_AREA_GAME,
    BUILTIN_AREA_MATH,
    BUILTIN_AREA_GRAPHIC,
    BUILTIN_AREA_ACTION,
    BUILTIN_AREA_FILE,
    BUILTIN_AREA_RESOURCE,
    BUILTIN_AREA_INTERACTION,
    BUILTIN_AREA_3D,
    BUILTIN_AREA_PARTICLE,
    BUILTIN_AREA_MISC,
    BUILTIN_AREA_TIME,
    BUILTIN_AREA_DS,
    BUILTIN_AREA_SOUND,
    BUILTIN_AREA_PHYSICS,
    BUILTIN_AREA_GAMEPAD,
    BUILTIN_AREA_BUFFERS,
    BUILTIN_AREA_NETWORKING,
    BUILTIN_AREA_SHADERS,
    BUILTIN_AREA_ZABRO,
    BUILTIN_AREA_MULTIPLAYER,
    BUILTIN_AREA_COUNT
};

struct BuiltinArea {
    const char* line;  // printed on the debug console as the area is entered
    const char* const* names;
    int32_t count;
};
extern const BuiltinArea g_BuiltinAreas[BUILTIN_AREA_COUNT];
// The camera and view built-ins, entered before the areas.
extern const char* const g_CameraBuiltinNames[];
extern const int32_t g_CameraBuiltinNameCount;
// Names of the area lists that are entered only with version-2 data.
extern const char* const g_Version2OnlyNames[];
extern const int32_t g_Version2OnlyNameCount;

extern const char* const g_InstanceVariableNames[];
extern const int32_t g_InstanceVariableNameCount;
extern const char* const g_GlobalVariableNames[];
extern const int32_t g_GlobalVariableNameCount;

// The rows of other platforms inside the "Zabro.." list: names that keep
// scripts written for those targets running and only answer 0 or -1.
extern const char* const* const g_OtherPlatformZeroNames;
extern const int32_t g_OtherPlatformZeroCount;
extern const char* const* const g_OtherPlatformMinusOneNames;
extern const int32_t g_OtherPlatformMinusOneCount;
// The rows of the two tablet platforms inside the same list: they answer 0 and
// say on the error console that the platform's functions are not supported.
extern const char* const* const g_Win8Names;
extern const int32_t g_Win8Count;
extern const char* const* const g_UwpNames;
extern const int32_t g_UwpCount;
