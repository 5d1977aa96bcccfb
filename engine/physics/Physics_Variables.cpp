// The instance physics rows (phy_rotation, phy_speed_x, ...): the checks of
// the room, its world and the instance's body, then the body itself
// (Physics_BodyAccess).
#include "physics/Physics_Variables.h"

#include "core/Error.h"
#include "core/Variable_BuiltIn_Rows.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "physics/Physics_BodyAccess.h"

namespace {

// A self that is not an instance has no body.
inline CInstance* BodyOwner(CInstance* self) { return ZBObject_IsInstance(self) ? self : nullptr; }

// PHY_CONTACT_COUNT is the one contact row that takes no index: a plain read
// of the count passes no index at all, so it is never refused for one.
enum PhysicsNeeds { PHY_BODY, PHY_WORLD, PHY_CONTACTS, PHY_CONTACT_COUNT };

// Shared getter behind every PHY_GET row. False is returned only together with a reported error; a
// missing instance, body or world is no error, and the row then reads as undefined with true
// returned. What the accessor itself finds is not passed on.
bool PhysicsRead(CInstance* self, int32_t index, RValue* r, const char* row, PhysicsNeeds needs)
{
    // The old value is released before the slot is overwritten, and undefined goes in first so
    // that each early return below leaves a valid result.
    RValue_Release(r);
    RValue_InitUndefined(r);
    CInstance* i = BodyOwner(self);
    if (i == nullptr) return true;
    bool room = g_RunRoom != nullptr;
    bool world = room && g_RunRoom->m_physicsWorld != nullptr;
    // Contact rows depend on the room's world and never look at m_physicsBody, so an instance
    // without a body gets past these checks too.
    if (needs == PHY_CONTACTS || needs == PHY_CONTACT_COUNT) {
        if (!world) return true;
        // The world test comes first: phy_collision_x at index -1 reads undefined in a room
        // without a world, but is an error in a room with one. Only negative indexes are refused
        // here; the upper end is left to the accessor.
        if (needs == PHY_CONTACTS && index < 0) {
            Error_Report("Invalid index passed to %s %d", row, index);
            return false;
        }
        // From here a contact row hands the accessor an unset value, where the body rows hand it
        // the undefined one.
        RValue_InitUnset(r);
    } else if (i->m_physicsBody == nullptr || (needs == PHY_WORLD && !world)) {
        // With a body but no world, phy_mass (PHY_BODY) is still read, while phy_speed_x
        // (PHY_WORLD) stays undefined.
        return true;
    }
    PhysicsBodyAccess_Read(i, row, index, r);
    return true;
}

// Stricter than the read: a missing world or body is a reported error and returns false. Only a
// self that is no instance, or a PHY_WORLD row with no running room, is ignored with true.
bool PhysicsWrite(CInstance* self, RValue* v, const char* row, PhysicsNeeds needs)
{
    CInstance* i = BodyOwner(self);
    if (i == nullptr) return true;
    if (needs == PHY_WORLD) {
        if (g_RunRoom == nullptr) return true;
        if (g_RunRoom->m_physicsWorld == nullptr) {
            Error_Report("Can not set any physics properties as physics has not been in this room.");
            return false;
        }
    }
    // Checked after the world, so a PHY_WORLD row lacking both reports the world.
    if (i->m_physicsBody == nullptr) {
        // Both the object and its name may be null, and a null must not reach the %s below.
        const char* name = i->m_pObject && i->m_pObject->m_name ? i->m_pObject->m_name : "<undefined>";
        Error_Report(
            "Can not set the physics property for object \"%s\", as physics have not been enabled for "
            "this object.",
            name);
        return false;
    }
    // Converted only after the checks, so an ignored or refused write never touches the value.
    double d = BuiltIn_ToReal(v);
    return PhysicsBodyAccess_Write(i, row, d);
}

#define PHY_GET(NAME, ROW, NEEDS) \
    bool Get_##NAME(CInstance* s, int32_t index, RValue* r) { return PhysicsRead(s, index, r, ROW, NEEDS); }
// The setter drops the index and shares the getter's need. PhysicsWrite tests for PHY_WORLD alone,
// so a contact need would be treated as PHY_BODY.
#define PHY_ROW(NAME, ROW, NEEDS) \
    PHY_GET(NAME, ROW, NEEDS)     \
    bool Set_##NAME(CInstance* s, int32_t, RValue* v) { return PhysicsWrite(s, v, ROW, NEEDS); }

// PHY_ROW makes a getter and a setter, PHY_GET a getter only, whose table entry below then holds a
// null setter. A new row needs both its macro line and its table entry.
PHY_ROW(PhyRotation, "phy_rotation", PHY_BODY)
PHY_ROW(PhyPositionX, "phy_position_x", PHY_WORLD)
PHY_ROW(PhyPositionY, "phy_position_y", PHY_WORLD)
PHY_ROW(PhyAngularVelocity, "phy_angular_velocity", PHY_BODY)
PHY_ROW(PhyLinearVelocityX, "phy_linear_velocity_x", PHY_WORLD)
PHY_ROW(PhyLinearVelocityY, "phy_linear_velocity_y", PHY_WORLD)
PHY_ROW(PhySpeedX, "phy_speed_x", PHY_WORLD)
PHY_ROW(PhySpeedY, "phy_speed_y", PHY_WORLD)
PHY_ROW(PhyAngularDamping, "phy_angular_damping", PHY_BODY)
PHY_ROW(PhyLinearDamping, "phy_linear_damping", PHY_BODY)
PHY_ROW(PhyBullet, "phy_bullet", PHY_BODY)
PHY_ROW(PhyFixedRotation, "phy_fixed_rotation", PHY_BODY)
PHY_ROW(PhyActive, "phy_active", PHY_BODY)
PHY_GET(PhyMass, "phy_mass", PHY_BODY)
PHY_GET(PhyInertia, "phy_inertia", PHY_BODY)
PHY_GET(PhyComX, "phy_com_x", PHY_WORLD)
PHY_GET(PhyComY, "phy_com_y", PHY_WORLD)
PHY_GET(PhySpeed, "phy_speed", PHY_WORLD)
PHY_GET(PhyDynamic, "phy_dynamic", PHY_BODY)
PHY_GET(PhyKinematic, "phy_kinematic", PHY_BODY)
PHY_GET(PhySleeping, "phy_sleeping", PHY_BODY)
PHY_GET(PhyPositionXPrevious, "phy_position_xprevious", PHY_WORLD)
PHY_GET(PhyPositionYPrevious, "phy_position_yprevious", PHY_WORLD)
PHY_GET(PhyCollisionPoints, "phy_collision_points", PHY_CONTACT_COUNT)
PHY_GET(PhyCollisionX, "phy_collision_x", PHY_CONTACTS)
PHY_GET(PhyCollisionY, "phy_collision_y", PHY_CONTACTS)
PHY_GET(PhyColNormalX, "phy_col_normal_x", PHY_CONTACTS)
PHY_GET(PhyColNormalY, "phy_col_normal_y", PHY_CONTACTS)

const BuiltinVariableRow kPhysicsVariableRows[] = {
    {"phy_rotation", Get_PhyRotation, Set_PhyRotation},
    {"phy_position_x", Get_PhyPositionX, Set_PhyPositionX},
    {"phy_position_y", Get_PhyPositionY, Set_PhyPositionY},
    {"phy_angular_velocity", Get_PhyAngularVelocity, Set_PhyAngularVelocity},
    {"phy_linear_velocity_x", Get_PhyLinearVelocityX, Set_PhyLinearVelocityX},
    {"phy_linear_velocity_y", Get_PhyLinearVelocityY, Set_PhyLinearVelocityY},
    {"phy_speed_x", Get_PhySpeedX, Set_PhySpeedX},
    {"phy_speed_y", Get_PhySpeedY, Set_PhySpeedY},
    {"phy_angular_damping", Get_PhyAngularDamping, Set_PhyAngularDamping},
    {"phy_linear_damping", Get_PhyLinearDamping, Set_PhyLinearDamping},
    {"phy_bullet", Get_PhyBullet, Set_PhyBullet},
    {"phy_fixed_rotation", Get_PhyFixedRotation, Set_PhyFixedRotation},
    {"phy_active", Get_PhyActive, Set_PhyActive},
    {"phy_mass", Get_PhyMass, nullptr},
    {"phy_inertia", Get_PhyInertia, nullptr},
    {"phy_com_x", Get_PhyComX, nullptr},
    {"phy_com_y", Get_PhyComY, nullptr},
    {"phy_speed", Get_PhySpeed, nullptr},
    {"phy_dynamic", Get_PhyDynamic, nullptr},
    {"phy_kinematic", Get_PhyKinematic, nullptr},
    {"phy_sleeping", Get_PhySleeping, nullptr},
    {"phy_position_xprevious", Get_PhyPositionXPrevious, nullptr},
    {"phy_position_yprevious", Get_PhyPositionYPrevious, nullptr},
    {"phy_collision_points", Get_PhyCollisionPoints, nullptr},
    {"phy_collision_x", Get_PhyCollisionX, nullptr},
    {"phy_collision_y", Get_PhyCollisionY, nullptr},
    {"phy_col_normal_x", Get_PhyColNormalX, nullptr},
    {"phy_col_normal_y", Get_PhyColNormalY, nullptr},
};

}  // namespace

// The table has static storage, so its rows stay valid after this call returns.
void Physics_RegisterVariables() { Variable_BuiltIn_Attach(kPhysicsVariableRows); }
