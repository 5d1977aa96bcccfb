// The gesture_* built-ins: the recognisers' settings (input/IO_GestureTypes.h).
#include "input/Function_Gesture.h"

#include <cmath>

#include "core/Code_Function.h"
#include "core/VM_Trunc.h"
#include "input/IO_Gesture.h"
#include "input/IO_GestureTypes.h"
#include "platform/Console.h"

namespace {

#define GESTURE_BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)

void Gesture_ReportNotANumber(const char* name)
{
    ErrorConsole_Output("%s :: the value is not a number, the setting is kept\n", name);
}

// Held at the ends of the count: a time past what 64 bits of microseconds
// hold (1e13 seconds, infinity) waits the longest, not wraps to the lowest
// count, which would start every drag at once and time out every double tap.
// A time that is not a number is kept and reported like the settings below:
// read as 0 it would turn every press into a drag.
void Gesture_SetTime(const char* name, RValue* args, int64_t GestureSettings::*setting)
{
    const double seconds = ZBGetReal(args, 0);
    if (std::isnan(seconds)) {
        Gesture_ReportNotANumber(name);
        return;
    }
    g_IO.gestures.settings.*setting = VM_TruncHeld64(seconds * 1000000.0);
}

// A distance, speed or angle that is not a number matches no motion at all,
// or every one (a NaN pinch distance lets the least move start a pinch): the
// setting is kept and the call reported.
void Gesture_SetFloat(const char* name, RValue* args, float GestureSettings::*setting)
{
    const float value = ZBGetFloat(args, 0);
    if (std::isnan(value)) {
        Gesture_ReportNotANumber(name);
        return;
    }
    g_IO.gestures.settings.*setting = value;
}

GESTURE_BUILTIN(F_GestureDragTime) { Gesture_SetTime("gesture_drag_time", args, &GestureSettings::dragTime); }
GESTURE_BUILTIN(F_GestureDragDistance)
{
    Gesture_SetFloat("gesture_drag_distance", args, &GestureSettings::dragDistance);
}
GESTURE_BUILTIN(F_GestureFlickSpeed) { Gesture_SetFloat("gesture_flick_speed", args, &GestureSettings::flickSpeed); }
GESTURE_BUILTIN(F_GestureDoubleTapTime)
{
    Gesture_SetTime("gesture_double_tap_time", args, &GestureSettings::doubleTapTime);
}
GESTURE_BUILTIN(F_GestureDoubleTapDistance)
{
    Gesture_SetFloat("gesture_double_tap_distance", args, &GestureSettings::doubleTapDistance);
}
GESTURE_BUILTIN(F_GesturePinchDistance)
{
    Gesture_SetFloat("gesture_pinch_distance", args, &GestureSettings::pinchDistance);
}
GESTURE_BUILTIN(F_GesturePinchAngleTowards)
{
    Gesture_SetFloat("gesture_pinch_angle_towards", args, &GestureSettings::pinchAngleTowards);
}
GESTURE_BUILTIN(F_GesturePinchAngleAway)
{
    Gesture_SetFloat("gesture_pinch_angle_away", args, &GestureSettings::pinchAngleAway);
}
GESTURE_BUILTIN(F_GestureRotateTime) { Gesture_SetTime("gesture_rotate_time", args, &GestureSettings::rotateTime); }
GESTURE_BUILTIN(F_GestureRotateAngle)
{
    Gesture_SetFloat("gesture_rotate_angle", args, &GestureSettings::rotateAngle);
}
GESTURE_BUILTIN(F_GestureTapCount) { g_IO.gestures.settings.tapCount = ZBGetBool(args, 0); }
GESTURE_BUILTIN(F_GestureGetDragTime) { RValue_SetReal(&result, g_IO.gestures.settings.dragTime / 1e6); }
GESTURE_BUILTIN(F_GestureGetDragDistance) { RValue_SetReal(&result, g_IO.gestures.settings.dragDistance); }
GESTURE_BUILTIN(F_GestureGetFlickSpeed) { RValue_SetReal(&result, g_IO.gestures.settings.flickSpeed); }
GESTURE_BUILTIN(F_GestureGetDoubleTapTime) { RValue_SetReal(&result, g_IO.gestures.settings.doubleTapTime / 1e6); }
GESTURE_BUILTIN(F_GestureGetDoubleTapDistance) { RValue_SetReal(&result, g_IO.gestures.settings.doubleTapDistance); }
GESTURE_BUILTIN(F_GestureGetPinchDistance) { RValue_SetReal(&result, g_IO.gestures.settings.pinchDistance); }
GESTURE_BUILTIN(F_GestureGetPinchAngleTowards) { RValue_SetReal(&result, g_IO.gestures.settings.pinchAngleTowards); }
GESTURE_BUILTIN(F_GestureGetPinchAngleAway) { RValue_SetReal(&result, g_IO.gestures.settings.pinchAngleAway); }
GESTURE_BUILTIN(F_GestureGetRotateTime) { RValue_SetReal(&result, g_IO.gestures.settings.rotateTime / 1e6); }
GESTURE_BUILTIN(F_GestureGetRotateAngle) { RValue_SetReal(&result, g_IO.gestures.settings.rotateAngle); }
GESTURE_BUILTIN(F_GestureGetTapCount) { RValue_SetReal(&result, g_IO.gestures.settings.tapCount ? 1.0 : 0.0); }

#undef GESTURE_BUILTIN

const BuiltinFunctionRow kGestureRows[] = {
    {"gesture_drag_time", F_GestureDragTime, 1},
    {"gesture_drag_distance", F_GestureDragDistance, 1},
    {"gesture_flick_speed", F_GestureFlickSpeed, 1},
    {"gesture_double_tap_time", F_GestureDoubleTapTime, 1},
    {"gesture_double_tap_distance", F_GestureDoubleTapDistance, 1},
    {"gesture_pinch_distance", F_GesturePinchDistance, 1},
    {"gesture_pinch_angle_towards", F_GesturePinchAngleTowards, 1},
    {"gesture_pinch_angle_away", F_GesturePinchAngleAway, 1},
    {"gesture_rotate_time", F_GestureRotateTime, 1},
    {"gesture_rotate_angle", F_GestureRotateAngle, 1},
    {"gesture_tap_count", F_GestureTapCount, 1},
    {"gesture_get_drag_time", F_GestureGetDragTime, 0},
    {"gesture_get_drag_distance", F_GestureGetDragDistance, 0},
    {"gesture_get_flick_speed", F_GestureGetFlickSpeed, 0},
    {"gesture_get_double_tap_time", F_GestureGetDoubleTapTime, 0},
    {"gesture_get_double_tap_distance", F_GestureGetDoubleTapDistance, 0},
    {"gesture_get_pinch_distance", F_GestureGetPinchDistance, 0},
    {"gesture_get_pinch_angle_towards", F_GestureGetPinchAngleTowards, 0},
    {"gesture_get_pinch_angle_away", F_GestureGetPinchAngleAway, 0},
    {"gesture_get_rotate_time", F_GestureGetRotateTime, 0},
    {"gesture_get_rotate_angle", F_GestureGetRotateAngle, 0},
    {"gesture_get_tap_count", F_GestureGetTapCount, 0},
};

}  // namespace

void Gesture_RegisterBuiltins()
{
    Function_Attach(kGestureRows);
}
