// The world's frame step and the room hooks: what ties worlds, bodies and
// joints together (each of those knows only the world).
#include "physics/Physics_Step.h"

#include <cmath>

#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "physics/Physics_Joint.h"
#include "physics/Physics_Object.h"
#include "physics/Physics_Particles.h"
#include "physics/Physics_World.h"
#include "platform/Console.h"
#include "platform/Profiler.h"

namespace {

// The most sub-steps one frame takes. An update speed past this many times
// the frame rate (a script's millions of steps a second) takes this many
// steps of the length it asks for: its world runs behind the game's time
// rather than a frame taking minutes.
constexpr int64_t kMaxFrameSubSteps = 256;

// The world, update speed and frame rate whose cut sub-steps were last said
// on the error console (once for each).
struct SubStepCut {
    const CPhysicsWorld* world = nullptr;
    int32_t updateSpeed = 0, framesPerSecond = 0;
};
SubStepCut s_subStepCut;

// The most velocity (and position) iterations one sub-step takes. Box2D runs
// every velocity iteration it is given: a script's billion iterations a step
// made a single frame take minutes, the game stopped. Far fewer settle any
// stack a game builds.
constexpr int32_t kMaxStepIterations = 1024;

// The world and iterations whose cut was last said on the error console.
struct StepIterationCut {
    const CPhysicsWorld* world = nullptr;
    int32_t iterations = 0;
};
StepIterationCut s_stepIterationCut;

// The iterations the world's sub-steps take: its own, or the most a step
// takes (said once for the world and setting).
int32_t StepIterations(const CPhysicsWorld* w)
{
    if (w->m_updateIterations <= kMaxStepIterations) return w->m_updateIterations;
    if (w != s_stepIterationCut.world || w->m_updateIterations != s_stepIterationCut.iterations)
        ErrorConsole_Output("WARNING: A physics world given %d iterations a step takes %d\n", w->m_updateIterations,
                            kMaxStepIterations);
    s_stepIterationCut = {w, w->m_updateIterations};
    return kMaxStepIterations;
}

PhysicsBodyState StateOf(const b2Body* b)
{
    return {b->GetPosition(), b->GetLinearVelocity(), b->GetAngle(), b->GetAngularVelocity()};
}

bool FiniteState(const PhysicsBodyState& s)
{
    return s.position.IsValid() && s.velocity.IsValid() && b2IsValid(s.angle) && b2IsValid(s.spin);
}

void KeepStates(CPhysicsWorld* w)
{
    for (b2Body* b = w->m_world.GetBodyList(); b; b = b->GetNext())
        if (CPhysicsObject* o = Physics_ObjectOf(Physics_BodyInstance(b))) o->beforeSubStep = StateOf(b);
}

// A body the solver left at no finite place or speed (finite values whose
// products overflow: a motor of a huge speed and torque) is put back where
// the sub-step found it, with a line the first time only (what causes it
// mostly stays, and would give a line every step). The joints and contacts
// of its island then hold impulses of no number, which the next sub-step
// would hand on again: that one starts them afresh. The broad phase met its
// boxes of no number at that step and paired them with every other body's,
// however far: its boxes are made afresh where it is put back and those pairs
// go (the ones that touch are found again at the next step).
void PutBackLostBodies(CPhysicsWorld* w)
{
    bool lost = false;
    for (b2Body* b = w->m_world.GetBodyList(); b; b = b->GetNext()) {
        CInstance* i = Physics_BodyInstance(b);
        CPhysicsObject* o = Physics_ObjectOf(i);
        if (o == nullptr) continue;
        if (FiniteState(StateOf(b))) continue;
        const PhysicsBodyState& s = o->beforeSubStep;
        b->SetTransform(s.position, s.angle);
        b->SetEnabled(false);
        b->SetEnabled(true);
        if (b->GetType() == b2_staticBody) {
            // Box2D takes no velocity for a static body, but its solver can
            // leave one of no number, which every contact then hands on:
            // made static again, the body has none.
            b->SetType(b2_kinematicBody);
            b->SetType(b2_staticBody);
        } else {
            b->SetLinearVelocity(s.velocity);
            b->SetAngularVelocity(s.spin);
            b->SetAwake(true);
        }
        if (!o->putBack) {
            const char* name = i->m_pObject && i->m_pObject->m_name ? i->m_pObject->m_name : "<undefined>";
            ErrorConsole_Output(
                "WARNING: The physics step left the body of instance %d (%s) at no finite position or speed; it "
                "was put back where the step found it\n",
                i->m_id, name);
        }
        o->putBack = true;
        lost = true;
    }
    w->m_world.SetWarmStarting(!lost);
}

// The offset between the body origin and the instance (pixels), turned by
// the body's angle: instance = origin + this.
b2Vec2 RotatedOffset(const CPhysicsObject* o)
{
    const float ox = o->offsetX, oy = o->offsetY;
    if (ox == 0 && oy == 0) return b2Vec2(0, 0);
    const float a = o->body->GetAngle();
    const float c = std::cos(a), s = std::sin(a);
    return b2Vec2(ox * c - oy * s, oy * c + ox * s);
}

}  // namespace

PhysicsFrameSteps Physics_FrameSteps(int32_t updateSpeed, int32_t framesPerSecond)
{
    // The steps are those of counting a float of updateSpeed / framesPerSecond
    // down by 1 while it is above 0, a full step while above 1: below 2^24 each
    // count is exact, so whole and last are too. Counted in the float itself,
    // a count from 2^25 up (an update speed of 2^31 - 1 at 60 frames) stays
    // where it is when 1 is taken away, and the frame never ended.
    const float steps = float(updateSpeed) / float(framesPerSecond);
    PhysicsFrameSteps out;
    out.whole = int64_t(std::ceil(double(steps))) - 1;
    out.last = float(double(steps) - double(out.whole));
    return out;
}

void PhysicsWorldUpdate(CRoom* room, int32_t framesPerSecond, bool anyPathActive)
{
    PROFILER_SCOPE(PhysicsWorldUpdate);
    CPhysicsWorld* w = Physics_RoomWorld(room);
    if (w == nullptr || framesPerSecond <= 0) return;
    w->m_frameRate = framesPerSecond;
    const float ptm = w->m_pixelsToMetres;

    // Paths move instances; static and kinematic bodies follow them. As in
    // a room without a world, an instance destroyed earlier in the frame (its
    // Destroy event has run) no longer follows its path nor ends it.
    if (anyPathActive) {
        for (CInstance* i = room->m_active.first; i;) {
            CInstance* next = i->m_roomNext;
            if (!i->IsSkipped() && i->m_pathTimeline && i->m_pathTimeline->pathIndex >= 0) {
                if (i->AdvancePath()) Perform_EventCatch(i, i, EVENT_OTHER, OTHER_END_OF_PATH);
                // The body origin goes where the write-back below gives the
                // instance the path's place: that place less the body's
                // rotated offset (bodies made from an object's shape sit
                // on the shape's centre).
                CPhysicsObject* o = Physics_ObjectOf(i);
                if (o && o->body->GetType() != b2_dynamicBody) {
                    const b2Vec2 r = RotatedOffset(o);
                    PhysicsObject_SetPosition(o, (i->m_x - r.x) * ptm, (i->m_y - r.y) * ptm);
                }
            }
            i = next;
        }
    }
    if (w->m_paused) return;

    // Bodies of destroyed instances go; the others keep where they were.
    for (b2Body* b = w->m_world.GetBodyList(); b;) {
        b2Body* next = b->GetNext();
        CInstance* i = Physics_BodyInstance(b);
        if (i && (i->m_instanceFlags & INSTANCE_DESTROYED) && i->m_physicsBody) {
            PhysicsObject_Destroy(i);
        } else if (CPhysicsObject* o = Physics_ObjectOf(i)) {
            o->previousX = b->GetPosition().x;
            o->previousY = b->GetPosition().y;
        }
        b = next;
    }

    PhysicsJoint_UpdateSprings(w);
    if (w->m_updateSpeed > 0) {
        PhysicsFrameSteps steps = Physics_FrameSteps(w->m_updateSpeed, framesPerSecond);
        if (steps.whole >= kMaxFrameSubSteps) {
            const SubStepCut cut{w, w->m_updateSpeed, framesPerSecond};
            if (cut.world != s_subStepCut.world || cut.updateSpeed != s_subStepCut.updateSpeed ||
                cut.framesPerSecond != s_subStepCut.framesPerSecond)
                ErrorConsole_Output("WARNING: A physics world stepping %d times a second at %d frames a second takes "
                                    "%lld steps a frame, not %lld\n",
                                    w->m_updateSpeed, framesPerSecond, (long long)kMaxFrameSubSteps,
                                    (long long)steps.whole + 1);
            s_subStepCut = cut;
            steps.whole = kMaxFrameSubSteps - 1;
            steps.last = 1;
        }
        const float dt = 1.0f / float(w->m_updateSpeed);
        // The frame's steps are whole ones, and one shorter last one; with no
        // whole one (a world slower than the frames), every frame's one step
        // is that long: the particles take it as their whole step.
        const float wholeDt = steps.whole > 0 ? dt : steps.last * dt;
        const int32_t iterations = StepIterations(w);
        for (int64_t k = 0; k <= steps.whole; ++k) {
            const float sub = k < steps.whole ? dt : steps.last * dt;
            KeepStates(w);
            w->m_world.Step(sub, iterations, iterations);
            // Before the particles meet the bodies at their new places.
            PutBackLostBodies(w);
            PhysicsParticles_Solve(w, sub, wholeDt);
        }
    }
    w->m_world.ClearForces();
    for (b2Body* b = w->m_world.GetBodyList(); b; b = b->GetNext())
        if (CPhysicsObject* o = Physics_ObjectOf(Physics_BodyInstance(b))) o->heldForce.SetZero(), o->heldTorque = 0;

    // Instances follow their bodies (origin plus the rotated offset).
    for (b2Body* b = w->m_world.GetBodyList(); b; b = b->GetNext()) {
        CInstance* i = Physics_BodyInstance(b);
        CPhysicsObject* o = Physics_ObjectOf(i);
        if (o == nullptr) continue;
        const float a = b->GetAngle();
        const b2Vec2 r = RotatedOffset(o);
        i->m_x = b->GetPosition().x / ptm + r.x;
        i->m_y = b->GetPosition().y / ptm + r.y;
        i->SetImageAngle(-a * 180.0f / PHYSICS_PI);
        i->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
        i->UpdateCollisionTree();
    }

    // One pair of events per fixture pair, after every sub-step.
    while (PhysicsContactEntry* e = w->m_contacts.Pop()) {
        if (e->fixtureA == nullptr || e->fixtureB == nullptr) continue;
        CInstance* a = Physics_BodyInstance(e->fixtureA->GetBody());
        CInstance* b = Physics_BodyInstance(e->fixtureB->GetBody());
        w->m_currentContact = e;
        const uint32_t gone = INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING;
        if (a && b && !(a->m_instanceFlags & gone) && !(b->m_instanceFlags & gone)) {
            const int32_t objectA = a->m_objectIndex, objectB = b->m_objectIndex;
            Perform_EventCatch(a, b, EVENT_COLLISION, objectB);
            Perform_EventCatch(b, a, EVENT_COLLISION, objectA);
        }
        w->m_currentContact = nullptr;
    }
}

namespace {

void CreateRoomWorld(CRoom* room)
{
    const int32_t speed = Physics_GameUpdateSpeed(room);
    auto* w = new CPhysicsWorld(room->m_physicsPixelsToMetres, speed);
    w->SetGravity(float(room->m_physicsGravityX), float(room->m_physicsGravityY));
    room->m_physicsWorld = w;
}

void CopyRoomWorld(CRoom* room, const CRoom* source)
{
    const CPhysicsWorld* from = Physics_RoomWorld(source);
    auto* w = new CPhysicsWorld(from->m_pixelsToMetres, from->m_updateSpeed);
    w->m_updateIterations = from->m_updateIterations;
    w->m_world.SetGravity(from->m_world.GetGravity());
    room->m_physicsWorld = w;
}

void DestroyRoomWorld(CRoom* room)
{
    CPhysicsWorld* w = Physics_RoomWorld(room);
    for (const RoomInstanceList* list : {&room->m_active, &room->m_inactive})
        for (CInstance* i = list->first; i; i = i->m_roomNext)
            if (Physics_ObjectOf(i) && Physics_ObjectOf(i)->world == w) PhysicsObject_Destroy(i);
    PhysicsJoint_ForgetWorld(w);
    room->m_physicsWorld = nullptr;
    delete w;
}

}  // namespace

void PhysicsWorld_InstallHooks()
{
    g_RoomPhysicsHooks.createWorld = CreateRoomWorld;
    g_RoomPhysicsHooks.copyWorld = CopyRoomWorld;
    g_RoomPhysicsHooks.destroyWorld = DestroyRoomWorld;
    g_RoomPhysicsHooks.setupBody = Physics_SetupBody;
    g_RoomPhysicsHooks.destroyBody = PhysicsObject_Destroy;
}
