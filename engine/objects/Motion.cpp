// Instance motion: polar and Cartesian velocity kept in step, friction and
// gravity once per step, and following a path with its end actions.
#include <cmath>

#include "objects/Geometry.h"
#include "objects/Instance.h"
#include "objects/Path.h"
#include "platform/Console.h"

// A value within 0.0001 of a whole number becomes that number.
static float SnapWhole(float v)
{
    float r = std::round(v);
    return std::fabs(v - r) < 0.0001f ? r : v;
}

void CInstance::ComputeDirectionSpeed()
{
    if (m_hspeed == 0) {
        m_direction = m_vspeed > 0 ? 270.0f : (m_vspeed < 0 ? 90.0f : 0.0f);
    } else {
        float d = static_cast<float>(std::atan2(static_cast<double>(m_vspeed), static_cast<double>(m_hspeed)) *
                                     180.0 / 3.141592653589793);
        m_direction = d > 0 ? 360.0f - d : -d;
    }
    m_direction = std::fmod(SnapWhole(m_direction), 360.0f);
    // Squared in double: a float square overflows from some 1.8e19 on, which
    // made the speed of any such velocity infinite (and every later change
    // of direction gave infinite components).
    const double h = m_hspeed, v = m_vspeed;
    m_speed = SnapWhole(static_cast<float>(std::sqrt(h * h + v * v)));
    m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    UpdateCollisionTree();
}

void CInstance::ComputeHVSpeed()
{
    const float th = Geometry_Radians(m_direction);
    m_hspeed = SnapWhole(std::cos(th) * m_speed);
    m_vspeed = SnapWhole(-std::sin(th) * m_speed);
    m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    UpdateCollisionTree();
}

// A direction or speed that is no finite number gives hspeed and vspeed of
// none or infinite ones (the cosine of such a direction is no number, and so
// is 0 times it: an instance at rest too), and the next step put the
// instance at no place for good. So does a speed component of no number; an
// infinite one is taken (finiteOnly false): it has a direction, which
// move_towards_point to a point at infinity sets through it before it sets
// the speed. A refused value keeps the motion.
static bool UsableMotionValue(const char* what, float v, bool finiteOnly)
{
    if (finiteOnly ? std::isfinite(v) : !std::isnan(v)) [[likely]]
        return true;
    ErrorConsole_Output("%s %g is not a %s, the motion is kept\n", what, static_cast<double>(v),
                        finiteOnly ? "finite number" : "number");
    return false;
}

void CInstance::SetDirection(float d)
{
    if (!UsableMotionValue("direction", d, true)) return;
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    m_direction = d;
    ComputeHVSpeed();
}

void CInstance::SetSpeed(float s)
{
    if (s == m_speed) return;
    if (!UsableMotionValue("speed", s, true)) return;
    m_speed = s;
    ComputeHVSpeed();
}

void CInstance::SetHSpeed(float h)
{
    if (h == m_hspeed) return;
    if (!UsableMotionValue("hspeed", h, false)) return;
    m_hspeed = h;
    ComputeDirectionSpeed();
}

void CInstance::SetVSpeed(float v)
{
    if (v == m_vspeed) return;
    if (!UsableMotionValue("vspeed", v, false)) return;
    m_vspeed = v;
    ComputeDirectionSpeed();
}

// A sum past the float range is an infinite velocity no later motion takes
// back (self went to infinity at the next step): the motion is kept.
void CInstance::AddMotion(float direction, float length)
{
    const float th = Geometry_Radians(direction);
    const float h = m_hspeed + std::cos(th) * length, v = m_vspeed - std::sin(th) * length;
    if (!std::isfinite(h) || !std::isfinite(v)) {
        ErrorConsole_Output(
            "motion_add :: %g in direction %g takes the speed past the float range, the motion is kept\n",
            static_cast<double>(length), static_cast<double>(direction));
        return;
    }
    m_hspeed = h;
    m_vspeed = v;
    ComputeDirectionSpeed();
}

// A friction or gravity that leaves the speed no finite number (one that is
// itself no number, a negative infinite friction, a gravity direction of no
// number) changes nothing: the instance moved to no place at the next step
// and stayed there for good. An infinite friction still stops the instance.
void CInstance::ApplyFrictionAndGravity()
{
    if (m_friction != 0) {
        const float s = m_speed > 0 ? m_speed - m_friction : m_speed + m_friction;
        if ((m_speed > 0 && s < 0) || (m_speed < 0 && s > 0)) {
            m_speed = 0;
            ComputeHVSpeed();
        } else if (m_speed != 0 && s != m_speed && std::isfinite(s)) {
            m_speed = s;
            ComputeHVSpeed();
        }
    }
    if (m_gravity != 0) {
        const float th = Geometry_Radians(m_gravityDirection);
        const float h = m_hspeed + std::cos(th) * m_gravity;
        const float v = m_vspeed - std::sin(th) * m_gravity;
        if (std::isfinite(h) && std::isfinite(v)) {
            m_hspeed = h;
            m_vspeed = v;
            ComputeDirectionSpeed();
        }
    }
}

void CInstance::StartPath(int32_t pathIndex, float speed, float scale, float orientation, bool relative,
                          int32_t endAction)
{
    SetPathIndex(pathIndex);
    if (pathIndex < 0) return;
    CPath* path = Path_Data(pathIndex);
    if (path == nullptr || !(path->GetLength() > 0)) {
        SetPathIndex(-1);
        return;
    }
    SetPathSpeed(speed);
    const float start = speed >= 0 ? 0.0f : 1.0f;
    SetPathPosition(start);
    SetPathPositionPrevious(start);
    SetPathScale(scale);
    if (scale < 0) {
        SetPathIndex(-1);
        return;
    }
    SetPathOrientation(orientation);
    SetPathEndAction(endAction);
    if (relative) {
        SetPathStartX(m_x);
        SetPathStartY(m_y);
    } else {
        // An end point at infinity (a path of infinite length, which its
        // follower holds still on) is no place: the instance stays where it
        // is.
        const float at = speed < 0 ? 1.0f : 0.0f;
        const float x = path->GetXAt(at), y = path->GetYAt(at);
        if (std::isfinite(x) && std::isfinite(y)) SetPosition(x, y);
        SetPathStartX(path->GetXAt(0));
        SetPathStartY(path->GetYAt(0));
    }
}

bool CInstance::AdvancePath()
{
    InstancePathTimeline* p = m_pathTimeline;
    if (p == nullptr) return false;
    CPath* path = Path_Data(p->pathIndex);
    // A length that is no number or infinite (a point changed to such a
    // value) gives no place on the path: the follower holds where it is.
    if (path == nullptr || !(path->GetLength() > 0) || std::isinf(path->GetLength())) return false;
    // So does a scale or orientation that is no finite number: every place
    // it gives is no number (0 times an infinite scale, the sine of an
    // infinite angle), and a continued path's start would keep it so.
    if (!std::isfinite(p->pathScale) || !std::isfinite(p->pathOrientation)) return false;
    const float th = Geometry_Radians(p->pathOrientation);
    const float s = std::sin(th), c = std::cos(th);
    float px, py, pspeed;
    path->GetPosition(p->pathPosition, &px, &py, &pspeed);
    const float k = pspeed / (p->pathScale * 100.0f);
    const float raw = p->pathPosition + k * p->pathSpeed / path->GetLength();
    // An advance that is not a number leaves the position where it is: at
    // scale 0 the factor is infinite and a path or point speed of 0 gives 0
    // times infinity; a path speed may itself be no number.
    SetPathPosition(std::isnan(raw) ? p->pathPosition : raw);
    bool ended = false;
    float& pos = p->pathPosition;
    // A position that is no number (a script's 0/0 written to it) holds the
    // follower at the start of the path; it is at neither end, so no step
    // reports the end of the path.
    if (!(pos > 0 && pos < 1) && !std::isnan(pos)) {
        ended = p->pathSpeed != 0;
        const bool atStart = pos < 0 || (pos == 0 && p->pathSpeed < 0);
        const bool atEnd = pos > 1 || (pos == 1 && p->pathSpeed > 0);
        if (atStart || atEnd) {
            switch (p->pathEndAction) {
            case 0:
                pos = atStart ? 0.0f : 1.0f;
                p->pathIndex = -1;
                break;
            case 1:
                pos += atStart ? 1.0f : -1.0f;
                break;
            case 2: {
                const float dx = path->GetXAt(1) - path->GetXAt(0), dy = path->GetYAt(1) - path->GetYAt(0);
                const float ex = (s * dy + c * dx) * p->pathScale, ey = (c * dy - s * dx) * p->pathScale;
                if (atStart) {
                    p->pathStartX -= ex;
                    p->pathStartY -= ey;
                    pos += 1.0f;
                } else {
                    p->pathStartX += ex;
                    p->pathStartY += ey;
                    pos -= 1.0f;
                }
                break;
            }
            case 3:
                if (atStart) {
                    pos = -pos;
                    p->pathSpeed = std::fabs(p->pathSpeed);
                } else {
                    pos = 2.0f - pos;
                    p->pathSpeed = -std::fabs(p->pathSpeed);
                }
                break;
            default:
                pos = 1.0f;
                p->pathIndex = -1;
                break;
            }
        }
    }
    path->GetPosition(pos, &px, &py, &pspeed);
    const float dx = px - path->GetXAt(0), dy = py - path->GetYAt(0);
    const float nx = (dy * s + c * dx) * p->pathScale + p->pathStartX;
    const float ny = (dy * c - s * dx) * p->pathScale + p->pathStartY;
    // A place beyond the float range (a scale too large for the path) is not
    // taken: the follower keeps its place and motion.
    if (!std::isfinite(nx) || !std::isfinite(ny)) return ended;
    // From a place of no number (a script's 0/0 written to x or y) the move
    // is none: as no number it became the direction and so both speeds, and
    // the frame's motion step put the follower at no number for good.
    float hs = nx - m_x, vs = ny - m_y;
    if (std::isnan(hs)) [[unlikely]]
        hs = 0;
    if (std::isnan(vs)) [[unlikely]]
        vs = 0;
    if (hs != m_hspeed) {
        m_hspeed = hs;
        ComputeDirectionSpeed();
    }
    if (vs != m_vspeed) {
        m_vspeed = vs;
        ComputeDirectionSpeed();
    }
    // A move shorter than 0.0001 has its speed made whole (0) while hspeed
    // and vspeed keep it: they are cleared too, or the frame's motion step
    // added the move once more and self crept on after the path ended.
    if (m_speed != 0 || m_hspeed != 0 || m_vspeed != 0) {
        m_speed = 0;
        ComputeHVSpeed();
    }
    SetPosition(nx, ny);
    return ended;
}
