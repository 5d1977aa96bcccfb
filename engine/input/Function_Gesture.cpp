// The gesture_* built-ins: the recognisers' settings (input/IO_GestureTypes.h).
#include "input/Function_Gesture.h"

#include "core/Code_Function.h"
#include "core/VM_Trunc.h"
#include "input/IO_Gesture.h"
#include "input/IO_GestureTypes.h"

namespace {

#define GESTURE_BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)

// Held at the ends of the count: a time past what 64 bits of microseconds
// hold (1e13 seconds, infinity) waits the longest, not wraps to the lowest
// count, which would start every drag at once and time out every double tap.
int64_t Gesture_Micros(RValue* args) { return VM_TruncHeld64(ZBGetReal(args, 0) * 1000000.0); }

GESTURE_BUILTIN(F_GestureDragTime) { g_IO.gestures.settings.dragTime = Gesture_Micros(args); }
GESTURE_BUILTIN(F_GestureDragDistance) { g_IO.gestures.settings.dragDistance = ZBGetFloat(args, 0); }
GESTURE_BUILTIN(F_GestureFlickSpeed) { g_IO.gestures.settings.flickSpeed = ZBGetFloat(args, 0); }
GESTURE_BUILTIN(F_GestureDoubleTapTime) { g_IO.gestures.settings.doubleTapTime = Gesture_Micros(args); }
GESTURE_BUILTIN(F_GestureDoubleTapDistance) { g_IO.gestures.settings.doubleTapDistance = ZBGetFloat(args, 0); }
GESTURE_BUILTIN(F_GesturePinchDistance) { g_IO.gestures.settings.pinchDistance = ZBGetFloat(args, 0); }
GESTURE_BUILTIN(F_GesturePinchAngleTowards) { g_IO.gestures.settings.pinchAngleTowards = ZBGetFloat(args, 0); }
GESTURE_BUILTIN(F_GesturePinchAngleAway) { g_IO.gestures.settings.pinchAngleAway = ZBGetFloat(args, 0); }
GESTURE_BUILTIN(F_GestureRotateTime) { g_IO.gestures.settings.rotateTime = Gesture_Micros(args); }
GESTURE_BUILTIN(F_GestureRotateAngle) { g_IO.gestures.settings.rotateAngle = ZBGetFloat(args, 0); }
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
