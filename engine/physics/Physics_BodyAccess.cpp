/*
 * Reads and writes an instance's body through rows picked by string name. A read sends names that
 * begin with phy_col to the contact queries; for the others it fills a table with the body's
 * values and searches it. A write walks a chain of string compares that hands position, rotation
 * and velocity to the PhysicsObject setters, and sets damping, bullet, fixed rotation and the
 * enabled state on the Box2D body itself. Both directions take the pixel scale from the body's
 * world and the rate of the speed rows from FrameRate.
 */
#include "physics/Physics_BodyAccess.h"

#include <cmath>
#include <cstring>

#include "core/RValue.h"
#include "data/Header.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "physics/Physics_Object.h"
#include "physics/Physics_World.h"

namespace {

// Applied on reads only; a write passes its angles to the setters unscaled.
constexpr float kDegrees = 180.0f / PHYSICS_PI;

// The frame rate of the speed rows: the one the last step ran at; before the
// first step the one it will run at, the game speed with the game-speed
// setting (version-2 data), else the room speed.
float FrameRate(const CPhysicsWorld* w)
{
    if (w->m_frameRate > 0) return float(w->m_frameRate);
    if (g_GameHeader.version2) {
        const int32_t gameRate = Physics_GameUpdateSpeed(nullptr);
        if (gameRate > 0) return float(gameRate);
    }
    // The fallback of 60 keeps the result above 0, which the speed rows need as they divide by it.
    return g_RunRoom && g_RunRoom->m_speed > 0 ? float(g_RunRoom->m_speed) : 60.0f;
}

bool ReadContact(CInstance* i, const char* row, int32_t index, double* out)
{
    float x = 0, y = 0;
    if (strcmp(row, "phy_collision_points") == 0) {
        *out = PhysicsCollision_GetPointCount(i);
        return true;
    }
    // The 15 characters run through the last underscore, so both axes match. A row that is neither
    // this nor the count is taken as a contact point.
    const bool normal = strncmp(row, "phy_col_normal_", 15) == 0;
    const bool found = normal ? PhysicsCollision_GetNormal(i, index, &x, &y) : PhysicsCollision_GetPoint(i, index, &x, &y);
    // A failed lookup leaves out untouched. After it the row's last letter picks the axis: x gives
    // x, anything else y.
    if (!found) return false;
    *out = row[strlen(row) - 1] == 'x' ? x : y;
    return true;
}

}  // namespace

bool PhysicsBodyAccess_Read(CInstance* instance, const char* row, int32_t index, RValue* result)
{
    double v = 0;
    // Tested before the body lookup, so contact rows don't go through the body here.
    if (strncmp(row, "phy_col", 7) == 0) {
        if (!ReadContact(instance, row, index, &v)) return false;
        RValue_InitReal(result, v);
        return true;
    }
    CPhysicsObject* o = Physics_ObjectOf(instance);
    if (o == nullptr) return false;
    b2Body* b = o->body;
    const float ptm = o->world->m_pixelsToMetres;
    const b2Vec2 vel = b->GetLinearVelocity();
    const float fps = FrameRate(o->world);
    struct Row {
        const char* name;
        double value;
    };
    // Every entry is computed on each read, whichever row was asked for, so an entry must be valid
    // for any body and change nothing. With 0.1 metres to the pixel, 6 metres a second reads as a
    // linear velocity of 60, and at 60 frames a second as a speed of 1.
    const Row rows[] = {
        {"phy_rotation", b->GetAngle() * kDegrees},
        {"phy_position_x", b->GetPosition().x / ptm},
        {"phy_position_y", b->GetPosition().y / ptm},
        {"phy_angular_velocity", b->GetAngularVelocity() * kDegrees},
        {"phy_linear_velocity_x", vel.x / ptm},
        {"phy_linear_velocity_y", vel.y / ptm},
        {"phy_speed_x", vel.x / ptm / fps},
        {"phy_speed_y", vel.y / ptm / fps},
        {"phy_angular_damping", b->GetAngularDamping()},
        {"phy_linear_damping", b->GetLinearDamping()},
        {"phy_bullet", b->IsBullet() ? 1.0 : 0.0},
        {"phy_fixed_rotation", b->IsFixedRotation() ? 1.0 : 0.0},
        {"phy_active", b->IsEnabled() ? 1.0 : 0.0},
        {"phy_mass", b->GetMass()},
        {"phy_inertia", b->GetInertia()},
        {"phy_com_x", b->GetWorldCenter().x / ptm},
        {"phy_com_y", b->GetWorldCenter().y / ptm},
        {"phy_speed", std::sqrt((vel.x / ptm / fps) * (vel.x / ptm / fps) + (vel.y / ptm / fps) * (vel.y / ptm / fps))},
        {"phy_dynamic", b->GetType() == b2_dynamicBody ? 1.0 : 0.0},
        {"phy_kinematic", b->GetType() == b2_kinematicBody ? 1.0 : 0.0},
        {"phy_sleeping", b->IsAwake() ? 0.0 : 1.0},
        {"phy_position_xprevious", o->previousX / ptm},
        {"phy_position_yprevious", o->previousY / ptm},
    };
    for (const Row& r : rows) {
        if (strcmp(r.name, row) == 0) {
            RValue_InitReal(result, strcmp(row, "phy_speed") == 0 ? double(float(r.value)) : r.value);
            return true;
        }
    }
    return false;
}

bool PhysicsBodyAccess_Write(CInstance* instance, const char* row, double value)
{
    CPhysicsObject* o = Physics_ObjectOf(instance);
    if (o == nullptr) return true;
    b2Body* b = o->body;
    const float ptm = o->world->m_pixelsToMetres;
    const float v = float(value);
    // The setter takes both axes at once, so a write to one axis passes the other back as it is
    // now.
    const b2Vec2 vel = b->GetLinearVelocity();
    const float fps = FrameRate(o->world);
    // The order of the damping tests matters: NaN is not below 0, so it would get past the sign
    // tests if validity were not checked first. For the speed rows, 2 at 0.1 metres to the pixel
    // and 60 frames a second becomes 12 metres a second.
    if (strcmp(row, "phy_rotation") == 0) PhysicsObject_SetRotation(o, v);
    else if (strcmp(row, "phy_position_x") == 0) PhysicsObject_SetPosition(o, v * ptm, b->GetPosition().y);
    else if (strcmp(row, "phy_position_y") == 0) PhysicsObject_SetPosition(o, b->GetPosition().x, v * ptm);
    else if (strcmp(row, "phy_angular_velocity") == 0) PhysicsObject_SetAngularVelocity(o, v);
    else if (strcmp(row, "phy_linear_velocity_x") == 0) PhysicsObject_SetLinearVelocity(o, v * ptm, vel.y);
    else if (strcmp(row, "phy_linear_velocity_y") == 0) PhysicsObject_SetLinearVelocity(o, vel.x, v * ptm);
    else if (strcmp(row, "phy_speed_x") == 0) PhysicsObject_SetLinearVelocity(o, v * ptm * fps, vel.y);
    else if (strcmp(row, "phy_speed_y") == 0) PhysicsObject_SetLinearVelocity(o, vel.x, v * ptm * fps);
    else if ((strcmp(row, "phy_angular_damping") == 0 || strcmp(row, "phy_linear_damping") == 0) && !b2IsValid(v))
        Physics_ReportAssert(PHYSICS_ASSERT_BODY_VALUE);
    // Refused as a body made with it is: a damping of minus the steps a
    // second divides the velocity by 0 (the body ends at no position), and
    // any below it flips the velocity at every step.
    else if (strcmp(row, "phy_angular_damping") == 0 && v < 0) Physics_ReportAssert("bd->angularDamping >= 0.0f");
    else if (strcmp(row, "phy_linear_damping") == 0 && v < 0) Physics_ReportAssert("bd->linearDamping >= 0.0f");
    else if (strcmp(row, "phy_angular_damping") == 0) b->SetAngularDamping(v);
    else if (strcmp(row, "phy_linear_damping") == 0) b->SetLinearDamping(v);
    else if (strcmp(row, "phy_bullet") == 0) b->SetBullet(value > 0.5);
    else if (strcmp(row, "phy_fixed_rotation") == 0) {
        // Freeing the rotation gives the body its inertia back.
        if (const char* fault =
                Physics_MassResetFault(b->GetType(), b->GetFixtureList(), nullptr, 0, nullptr, 0, value > 0.5))
            Physics_ReportAssert(fault);
        else {
            // When the flag changes, Box2D recomputes the mass from the fixtures and zeroes the
            // spin, so the fault check has to come before this call and the mass correction after
            // it.
            b->SetFixedRotation(value > 0.5);
            Physics_KeepPositiveMass(b);
        }
    }
    else if (strcmp(row, "phy_active") == 0) b->SetEnabled(value > 0.5);
    // Refused values and names that match no branch end here too, so true does not mean the body
    // changed.
    return true;
}
