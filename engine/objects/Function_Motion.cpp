// Motion built-ins: setting and adding motion, moving towards a point,
// bouncing, moving into contact or out of collision, random placement, grid
// snapping, wrapping round the room, starting and ending a path, and
// move_and_collide, which moves self by a vector in steps and slides it
// round obstacles.
#include <cmath>
#include <cstdint>

#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "objects/Command_Collision.h"
#include "objects/Game_Builtins.h"
#include "objects/Instance.h"
#include "objects/Instance_Iterator.h"
#include "objects/Room.h"
#include "platform/Console.h"
#include "platform/Random.h"

namespace {



// Motion built-ins change self only when self is an instance (a struct
// running a method has no motion).
bool RequireInstance(CInstance* self) { return ZBObject_IsInstance(self); }

// A direction or speed that is not a finite number gives no motion: its
// components are no numbers (the cosine of an infinite angle, 0 times an
// infinite speed along an axis), and the next step put self at no place.
// The motion stays as it was.
bool FiniteMotion(const char* name, float direction, float speed)
{
    if (std::isfinite(direction) && std::isfinite(speed)) return true;
    ErrorConsole_Output("%s :: direction %g or speed %g is not a finite number, the motion is kept\n", name,
                        static_cast<double>(direction), static_cast<double>(speed));
    return false;
}

void F_MotionSet(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    if (!RequireInstance(self)) return;
    const auto [direction, speed] = ZBGetFloats<2>(args, 0);
    if (!FiniteMotion("motion_set", direction, speed)) return;
    self->SetDirection(direction);
    self->SetSpeed(speed);
}

void F_MotionAdd(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    if (!RequireInstance(self)) return;
    const auto [direction, length] = ZBGetFloats<2>(args, 0);
    if (!FiniteMotion("motion_add", direction, length)) return;
    self->AddMotion(direction, length);
}

void F_MoveTowardsPoint(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const auto [x, y, speed] = ZBGetFloats<3>(args, 0);
    Command_MoveTowardsPoint(self, x, y, speed);
}

void F_MoveBounceSolid(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    Command_MoveBounce(self, ZBGetBool(args, 0), false);
}

void F_MoveBounceAll(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    Command_MoveBounce(self, ZBGetBool(args, 0), true);
}

void F_MoveContactSolid(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const auto [direction, maxDistance] = ZBGetFloats<2>(args, 0);
    Command_MoveContact(self, direction, maxDistance, false);
}

void F_MoveContactAll(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const auto [direction, maxDistance] = ZBGetFloats<2>(args, 0);
    Command_MoveContact(self, direction, maxDistance, true);
}

void F_MoveOutsideSolid(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const auto [direction, maxDistance] = ZBGetFloats<2>(args, 0);
    Command_MoveOutside(self, direction, maxDistance, false);
}

void F_MoveOutsideAll(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const auto [direction, maxDistance] = ZBGetFloats<2>(args, 0);
    Command_MoveOutside(self, direction, maxDistance, true);
}

// A random offset in [0, |range|); an empty range gives 0 without drawing.
// A range wider than the generator takes is drawn from its widest.
int64_t RandomOffset(int64_t range)
{
    if (range == 0) return 0;
    const int64_t limit = INT32_MAX;
    const int64_t r = range < -limit ? -limit : (range > limit ? limit : range);
    return static_cast<int64_t>(Random_Int(static_cast<int32_t>(r)));
}

// One end of a placement range, rounded to the nearest (halves to even);
// false when it is not a finite number.
bool RangeEnd(double v, int64_t* out)
{
    if (!std::isfinite(v)) return false;
    const double limit = INT32_MAX;
    *out = static_cast<int64_t>(std::nearbyint(std::fmin(std::fmax(v, -limit), limit)));
    return true;
}

void F_MoveRandom(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    if (g_RunRoom == nullptr || !ZBObject_IsInstance(self)) return;
    // Held: a snap of 2^32 + 16 is a grid wider than any room, not one of 16.
    const int32_t hsnap = ZBGetInt32Held(args, 0), vsnap = ZBGetInt32Held(args, 1);
    const float w = static_cast<float>(g_RunRoom->m_width), h = static_cast<float>(g_RunRoom->m_height);
    int64_t xmin = 0, ymin = 0, xmax = g_RunRoom->m_width, ymax = g_RunRoom->m_height;
    if (g_pSpriteExists && (g_pSpriteExists(self->m_spriteIndex) || g_pSpriteExists(self->m_maskIndex))) {
        // Ranges that keep the bounding box inside the room; a room no larger
        // than the box leaves an empty (or inverted) range, never a division.
        // A position or box that is not finite gives no such range: the whole
        // room is the range then.
        self->EnsureBoundingBox(true);
        const float x = self->m_x, y = self->m_y;
        int64_t bx0, bx1, by0, by1;
        if (RangeEnd(x - self->m_bboxLeft, &bx0) && RangeEnd(w + x - self->m_bboxRight, &bx1)) {
            xmin = bx0;
            xmax = bx1;
        }
        if (RangeEnd(y - self->m_bboxTop, &by0) && RangeEnd(h + y - self->m_bboxBottom, &by1)) {
            ymin = by0;
            ymax = by1;
        }
    }
    for (int32_t attempt = 0; attempt < 100; ++attempt) {
        double nx = static_cast<double>(xmin + RandomOffset(xmax - xmin));
        double ny = static_cast<double>(ymin + RandomOffset(ymax - ymin));
        if (hsnap > 0) nx = hsnap * std::floor(nx / hsnap);
        if (vsnap > 0) ny = vsnap * std::floor(ny / vsnap);
        if (Command_PlaceFree(self, static_cast<float>(nx), static_cast<float>(ny))) {
            self->SetPosition(static_cast<float>(nx), static_cast<float>(ny));
            return;
        }
    }
}

void F_MoveSnap(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const auto [hsnap, vsnap] = ZBGetFloats<2>(args, 0);
    Command_MoveSnap(self, hsnap, vsnap);
}

void F_MoveWrap(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    if (g_RunRoom == nullptr || !ZBObject_IsInstance(self)) return;
    const bool horizontal = ZBGetBool(args, 0), vertical = ZBGetBool(args, 1);
    const float margin = ZBGetFloat(args, 2);
    const float w = static_cast<float>(g_RunRoom->m_width), h = static_cast<float>(g_RunRoom->m_height);
    float x = self->m_x, y = self->m_y;
    if (horizontal) {
        if (x < -margin) x = x + w + 2 * margin;
        if (x > w + margin) x = x - w - 2 * margin;
    }
    if (vertical) {
        if (y < -margin) y = y + h + 2 * margin;
        if (y > h + margin) y = y - h - 2 * margin;
    }
    // A margin that takes the place past the float range (an infinite one,
    // or one whose double is) gives no place to wrap to: self would be put
    // at infinity for good. Self keeps its place.
    if ((!std::isfinite(x) && x != self->m_x) || (!std::isfinite(y) && y != self->m_y)) {
        ErrorConsole_Output("move_wrap :: margin %g takes (%g, %g) past the float range, the place is kept\n",
                            static_cast<double>(margin), static_cast<double>(self->m_x),
                            static_cast<double>(self->m_y));
        return;
    }
    if (x != self->m_x || y != self->m_y) self->SetPosition(x, y);
}

bool OffGrid(double v, double snap) { return snap > 0 && std::fabs(v - std::nearbyint(v / snap) * snap) >= 0.001; }

void F_PlaceSnapped(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, 1.0);
    if (!ZBObject_IsInstance(self)) return;
    const double hsnap = ZBGetReal(args, 0), vsnap = ZBGetReal(args, 1);
    if (OffGrid(self->m_x, hsnap) || OffGrid(self->m_y, vsnap)) RValue_SetReal(&result, 0.0);
}

void F_PathStart(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    if (!RequireInstance(self)) return;
    // A path number no int32 holds (NaN, 2^32 plus a path's index) names no
    // path, and 2^32 + 1 is no end action (held).
    const int32_t path = ZBGetIdHeld(args, 0, -1);
    const float speed = ZBGetFloat(args, 1);
    const int32_t endAction = ZBGetInt32Held(args, 2);
    const bool absolute = ZBGetBool(args, 3);
    self->StartPath(path, speed, 1.0f, 0.0f, !absolute, endAction);
}

void F_PathEnd(RValue&, CInstance* self, CInstance*, int32_t, RValue*)
{
    if (!RequireInstance(self)) return;
    self->StartPath(-1, 0.0f, 1.0f, 0.0f, false, 0);
}

// ---------------------------------------------------------------------------
// move_and_collide

// Appends a reference unless one with the same payload is already there.
void PushUnique(RValue& array, const RValue& ref)
{
    RefArray* a = array.pRefArray;
    for (int32_t i = 0; i < a->length; ++i)
        if (a->items[i].v64 == ref.v64) return;
    const int32_t n = a->length;
    Array_Resize(a, n + 1);
    a->items[n] = ref;
}

struct Mover {
    CInstance* self;
    RValue* target;
    RValue* result;
    float x0, y0;
    float maxX, maxY;  // clamp half-widths; negative: none

    float ClampX(float x) const { return maxX >= 0 ? std::fmin(std::fmax(x, x0 - maxX), x0 + maxX) : x; }
    float ClampY(float y) const { return maxY >= 0 ? std::fmin(std::fmax(y, y0 - maxY), y0 + maxY) : y; }

    // True (and self moved there) when the clamped candidate is free; a hit is recorded.
    bool TryMove(float x, float y)
    {
        x = ClampX(x);
        y = ClampY(y);
        RValue hit;
        RValue_InitReal(&hit, -4.0);
        if (Command_CollideAt(self, x, y, target, &hit)) {
            PushUnique(*result, hit);
            RValue_Release(&hit);
            return false;
        }
        self->SetPosition(x, y);
        return true;
    }
};

// The most sub-steps one move_and_collide call takes.
constexpr int32_t kMoveAndCollideMaxIterations = 1 << 16;

bool GivenArg(int32_t argc, RValue* args, int32_t i)
{
    return argc > i && (args[i].kind & KIND_MASK) != VALUE_UNDEFINED;
}

void F_MoveAndCollide(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    if (!ZBObject_IsInstance(self)) {
        Error_Report("Error:: move_and_collide::current self is not an instance");
        return;
    }
    RValue_Release(&result);
    RValue_InitArray(&result);
    const float dx = ZBGetFloat(args, 0), dy = ZBGetFloat(args, 1);
    // Held, not wrapped: 2^32 + 4 is a count past the range, not 4.
    int32_t iterations = GivenArg(argc, args, 3) ? ZBGetInt32Held(args, 3) : 4;
    float xoff = 0, yoff = 0, maxX = -1, maxY = -1;
    if (argc >= 6) {
        if (GivenArg(argc, args, 4)) xoff = ZBGetFloat(args, 4);
        if (GivenArg(argc, args, 5)) yoff = ZBGetFloat(args, 5);
    }
    if (argc >= 8) {
        if (GivenArg(argc, args, 6)) maxX = ZBGetFloat(args, 6);
        if (GivenArg(argc, args, 7)) maxY = ZBGetFloat(args, 7);
    }
    RValue* target = &args[2];
    const uint32_t kind = target->kind & KIND_MASK;
    if (kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64) {
        const int32_t v = ZBGetInt32Held(target, 0);  // as the placement tests read it
        if (v == TARGET_SELF) RValue_SetReal(target, self->m_id);
        else if (v == TARGET_OTHER && ZBObject_IsInstance(other)) RValue_SetReal(target, other->m_id);
        else if (v == TARGET_NOONE) return;
    }
    RValue hit;
    RValue_InitReal(&hit, -4.0);
    const bool stuck = Command_CollideAt(self, self->m_x, self->m_y, target, &hit);
    RValue_Release(&hit);
    if (stuck) return;
    if (std::fabs(dx) < g_CompareEpsilon && std::fabs(dy) < g_CompareEpsilon) return;

    // Lengths are squared in double: a float square overflows from some
    // 1.8e19 on, and a vector of 1e30 had an infinite length, no direction
    // and put self at no number. A vector or slide offset with no finite
    // length (one that is itself not finite) moves nothing.
    const double len64 = std::sqrt(double{dx} * dx + double{dy} * dy);
    const double slide64 = std::sqrt(double{xoff} * xoff + double{yoff} * yoff);
    if (!std::isfinite(static_cast<float>(len64)) || !std::isfinite(static_cast<float>(slide64))) {
        ErrorConsole_Output("move_and_collide :: vector (%g, %g) or slide offset (%g, %g) has no finite length\n",
                            static_cast<double>(dx), static_cast<double>(dy), static_cast<double>(xoff),
                            static_cast<double>(yoff));
        return;
    }
    Mover m{self, target, &result, self->m_x, self->m_y, maxX, maxY};
    const bool slideGiven = !(xoff == 0 && yoff == 0);
    float sx = 0, sy = 0;
    if (slideGiven) {
        const float l = static_cast<float>(slide64);
        sx = xoff / l;
        sy = yoff / l;
    }
    const float len = static_cast<float>(len64);
    const float ux = dx / len, uy = dy / len;
    if (iterations <= 0) return;
    // Each sub-step costs a placement test, a blocked one up to twice the
    // count more: a count past the bound takes the bound's sub-steps, each a
    // 65536th of the vector, finer than a placement needs.
    if (iterations > kMoveAndCollideMaxIterations) iterations = kMoveAndCollideMaxIterations;
    const float step = len / static_cast<float>(iterations);
    float remaining = len;
    int64_t budget = int64_t{iterations} + 1;
    constexpr float kDiag = 0.70710677f;
    for (int32_t j = 0; j < iterations; ++j) {
        float s = step;
        if (step > remaining) {
            if (remaining <= 0) return;
            s = remaining;
        }
        const float fromX = self->m_x, fromY = self->m_y;
        if (m.TryMove(fromX + s * ux, fromY + s * uy)) {
            // A step below the float spacing at self's place left it there;
            // every later step is no longer, so none moves or meets anything.
            if (self->m_x == fromX && self->m_y == fromY) return;
            remaining -= s;
            continue;
        }
        bool moved = false;
        for (int64_t k = 1; k < budget && !moved; ++k) {
            const float x = self->m_x, y = self->m_y, fk = static_cast<float>(k);
            if (!slideGiven) {
                if (m.TryMove(x + (ux + fk * uy) * kDiag * s, y + (uy - fk * ux) * kDiag * s) ||
                    m.TryMove(x + (ux - fk * uy) * kDiag * s, y + (uy + fk * ux) * kDiag * s))
                    moved = true;
            } else if (m.TryMove(x + (ux + fk * sx) * kDiag * s, y + (uy + fk * sy) * kDiag * s)) {
                moved = true;
            }
            if (moved) remaining -= fk * s;
        }
        if (!moved) return;
        --budget;
    }
}

}  // namespace

void Motion_RegisterBuiltins()
{
    static const BuiltinFunctionRow kRows[] = {
        {"motion_set", F_MotionSet, 2},
        {"motion_add", F_MotionAdd, 2},
        {"move_towards_point", F_MoveTowardsPoint, 3},
        {"move_bounce_solid", F_MoveBounceSolid, 1},
        {"move_bounce_all", F_MoveBounceAll, 1},
        {"move_contact_solid", F_MoveContactSolid, 2},
        {"move_contact_all", F_MoveContactAll, 2},
        {"move_outside_solid", F_MoveOutsideSolid, 2},
        {"move_outside_all", F_MoveOutsideAll, 2},
        {"move_random", F_MoveRandom, 2},
        {"move_snap", F_MoveSnap, 2},
        {"move_wrap", F_MoveWrap, 3},
        {"place_snapped", F_PlaceSnapped, 2},
        // Takes 3 to 8 arguments and checks them itself; a fixed count would
        // refuse the usual three-argument call.
        {"move_and_collide", F_MoveAndCollide, -1},
        {"path_start", F_PathStart, 4},
        {"path_end", F_PathEnd, 0},
    };
    Function_Attach(kRows);
}
